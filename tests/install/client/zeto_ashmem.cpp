// Anonymous shared memory through the utility library's umbrella header.
#include <uvofyrofw/zeto.h>

#include <cstring>
#include <sys/mman.h>

int main()
{
    ZETO::sptr<ZETO::Ashmem> region = ZETO::Ashmem::CreateAshmem("zeto-client", 4096);
    // The same 3 and 10 go to the write and the read below, so the comparison covers the bytes
    // just written.
    if (region == nullptr || !region->MapReadAndWriteAshmem() || !region->WriteToAshmem("abc", 3, 10)) {
        return 1;
    }
    const void *data = region->ReadFromAshmem(3, 10);
    return data != nullptr && memcmp(data, "abc", 3) == 0 && region->GetAshmemSize() == 4096 ? 0 : 1;
}
