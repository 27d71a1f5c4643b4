/*
 * Sets a Parcelable's starting state: no behavior flags, non-remote by default.
 */
#include <uvofyrofw/parcel.h>

namespace ZETO {

Parcelable::Parcelable() : Parcelable(false) {}

Parcelable::Parcelable(bool asRemote) : isRemoteObject_(asRemote), behaviorFlags_(0) {}

Parcelable::~Parcelable() = default;

} // namespace ZETO
