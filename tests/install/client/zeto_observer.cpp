// Observable through the utility library's umbrella header.
#include <uvofyrofw/zeto.h>

#include <memory>

namespace {

class Watcher : public ZETO::Observer {
public:
    void OnObservableChanged(const ZETO::Observable *, const ZETO::ObserverArg *) override { ++calls; }
    int calls = 0;
};

} // namespace

int main()
{
    ZETO::Observable subject;
    auto watcher = std::make_shared<Watcher>();
    subject.AddObserver(watcher);
    subject.SetChanged();
    subject.NotifyObservers();
    // Nothing was marked as changed since the first notification, so this one must not reach the
    // watcher and calls stays at 1.
    subject.NotifyObservers();
    return watcher->calls == 1 && subject.GetObserversCount() == 1 ? 0 : 1;
}
