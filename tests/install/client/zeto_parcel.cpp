// Parcel and its vectors through the utility library's umbrella header: a
// round trip of values, a string, a vector and a parcelable's marker.
#include <uvofyrofw/zeto.h>

namespace {

class Point : public ZETO::Parcelable {
public:
    bool Marshal(ZETO::Parcel &parcel) const override { return parcel.WriteInt32(3) && parcel.WriteInt32(4); }
};

} // namespace

int main()
{
    ZETO::Parcel parcel;
    ZETO::sptr<ZETO::Parcelable> point = ZETO::MakeSptr<Point>();
    bool ok = parcel.WriteInt32(7) && parcel.WriteString("zeto") && parcel.WriteInt32Vector({1, 2, 3}) &&
              parcel.WriteStrongParcelable(point);
    std::vector<int32_t> values;
    ok = ok && parcel.ReadInt32() == 7 && parcel.ReadString() == "zeto" && parcel.ReadInt32Vector(&values) &&
         values.size() == 3 && parcel.ReadInt32() == 1 && parcel.ReadInt32() == 3 && parcel.ReadInt32() == 4;
    return ok ? 0 : 1;
}
