// Executed by the sharing tests with a region's descriptor left open:
// region_probe FD MASK exits with ProbeRegion's bits.
#include "region_probe.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 3) {
        return 100;
    }
    return ProbeRegion(atoi(argv[1]), atoi(argv[2]));
}
