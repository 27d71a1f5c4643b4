// The I/O event reactor through the utility library's umbrella header: one
// pass of the loop dispatches a readable pipe.
#include <uvofyrofw/zeto.h>

#include <fcntl.h>
#include <unistd.h>

int main()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0 || write(fds[1], "x", 1) != 1) {
        return 1;
    }
    ZETO::Utils::IOEventReactor reactor;
    int calls = 0;
    ZETO::Utils::IOEventHandler handler(fds[0], ZETO::Utils::IO_READ, [&] {
        ++calls;
        reactor.StopLoop();
    });
    bool ok = reactor.SetUp() == ZETO::Utils::IO_OK && handler.Start(&reactor);
    if (ok) {
        reactor.Run(5000);
        ok = calls == 1 && handler.Stop(&reactor);
    }
    close(fds[0]);
    close(fds[1]);
    return ok ? 0 : 1;
}
