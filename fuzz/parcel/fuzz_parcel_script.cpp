// One parcel driven by a script of operations that the input chooses: every
// writer, the size, capacity and cursor operations, allocator changes
// (through allocators that know their blocks), ParseFrom, parcelables and
// object offsets, and every reader. After each step the parcel must agree
// with a model: data within the block and cursor within the data, the
// offsets the model expects, every value written and not overwritten since
// reading back equal with its own reader, and the references held to
// flattened objects.
#include "parcel_model.h"
#include "reader_walk.h"
#include "tracking_allocator.h"

#include "fuzz/support/quiet_log.h"
#include "fuzz/support/require.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace parcel_fuzz {
namespace {

using ZETO::Parcel;
using ZETO::Parcelable;
using ZETO::sptr;

// Bounds the steps of one input, since Check runs after each of them and its cost grows with what
// the model holds.
constexpr size_t kMaxOps = 400;
constexpr size_t kPoolSize = 6;
// Upper end for the occasional large writes and capacity requests; the ordinary ones stay at 300
// bytes and 8192 bytes.
constexpr size_t kBigBuffer = 300000;

// ScriptObjects alive in the whole process: the constructor adds one, the destructor takes one
// away. It must be back at zero once a Script is gone, so a reference the parcel forgot to drop,
// or a leaked object, shows at the end of the very input that caused it.
int g_liveObjects = 0;

// Rounds up to the next multiple of four: 0 stays 0, 4 stays 4, 5 becomes 8. The expected sizes of
// padded encodings are computed with it.
size_t Padded(size_t size)
{
    return (size + 3) & ~static_cast<size_t>(3);
}

// Equal representations, so that NaNs compare too.
template <typename T> bool Same(const T &a, const T &b)
{
    // Comparing bytes also tells 0.0 from -0.0, which == would not. It suits plain numbers only;
    // types that own memory need an overload of their own.
    return memcmp(&a, &b, sizeof(T)) == 0;
}
template <typename T> bool Same(const std::vector<T> &a, const std::vector<T> &b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const T &x, const T &y) { return Same(x, y); });
}
// vector<bool> hands out proxies instead of bool objects, so the element-wise template above
// cannot serve it.
inline bool Same(const std::vector<bool> &a, const std::vector<bool> &b)
{
    return a == b;
}
// Strings are compared by content: their bytes hold pointers and capacities, which differ between
// equal strings.
inline bool Same(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    return a == b;
}
inline bool Same(const std::vector<std::u16string> &a, const std::vector<std::u16string> &b)
{
    return a == b;
}

class Script;

// A parcelable of the pool: writes its value and then, if it has one, its
// child; it may be remote and may fail after writing.
class ScriptObject : public Parcelable {
public:
    // An object joins the pool with its behaviour fixed: remote decides whether the parcel records
    // an offset for it, fails whether Marshal reports failure after its bytes are written.
    ScriptObject(Script &script, bool remote, int32_t value, bool fails)
        : Parcelable(remote), script_(script), value_(value), fails_(fails)
    {
        ++g_liveObjects;
    }
    ~ScriptObject() override { --g_liveObjects; }

    bool Marshal(Parcel &parcel) const override;

    // The child is kept as a plain pointer and adds no reference, so Check need not account for
    // it; the Script's pool keeps the child alive.
    void SetChild(const ScriptObject *child, bool strong)
    {
        child_ = child;
        childStrong_ = strong;
    }
    // Where the next Marshal must begin, and whether a marker lies before it.
    void Expect(size_t start, bool afterMarker) const
    {
        expectedStart_ = start;
        afterMarker_ = afterMarker;
    }
    // Number of Marshal calls so far. WriteObject compares it before and after a write to learn
    // whether the parcel got as far as calling Marshal.
    int Marshalled() const { return marshalled_; }
    bool Remote() const { return isRemoteObject_; }
    // Tells whether the parcel takes a reference when it records this object. The flag sits on the
    // object, so once a strong write has set it, a later plain write of the same object is counted
    // as holding too.
    bool Held() const { return (behaviorFlags_ & BEHAVIOR_HOLD_OBJECT) != 0; }

private:
    Script &script_;
    int32_t value_;
    bool fails_;
    const ScriptObject *child_ = nullptr;
    bool childStrong_ = false;
    // Mutable because Marshal is const and objects are handed around as const pointers, while
    // these fields change with each write.
    mutable size_t expectedStart_ = 0;
    mutable bool afterMarker_ = false;
    mutable int marshalled_ = 0;
};

// Drives one parcel and its model side by side. Each operation is applied to parcel_, its result
// is compared with what model_ predicts, and model_ is then updated to match; Check compares the
// two as a whole after each step. Objects call back into the Script from Marshal, so nested writes
// pass through the same bookkeeping as top-level ones.
class Script {
public:
    explicit Script(FuzzedDataProvider &in)
        : in_(in), current_(new TrackingAllocator(failures_)), parcel_(current_)
    {
        for (size_t i = 0; i < kPoolSize; ++i) {
            pool_.push_back(sptr<ScriptObject>(new ScriptObject(
                *this, in_.ConsumeBool(), in_.ConsumeIntegral<int32_t>(), in_.ConsumeBool())));
        }
        // A child comes later in the pool, so that no object contains itself.
        for (size_t i = 0; i + 1 < kPoolSize; ++i) {
            if (in_.ConsumeBool()) {
                // With six objects, object 0 may get any of 1 to 5 as its child and object 5 never
                // gets one, so a chain of nested writes ends after six objects at most. Several
                // parents may share one child.
                pool_[i]->SetChild(pool_[in_.ConsumeIntegralInRange(i + 1, kPoolSize - 1)].GetRefPtr(),
                                   in_.ConsumeBool());
            }
        }
    }

    void Run()
    {
        // Also ends when the input is used up, because the provider would then return the lowest
        // value of each range and the steps would only repeat.
        for (size_t step = 0; step < kMaxOps && in_.remaining_bytes() > 0; ++step) {
            const int op = in_.ConsumeIntegralInRange(0, 29);
            Step(op);
            // Printed before Check, so that the step which breaks the model is still seen in the
            // output.
            if (trace_) {
                Trace(step, op);
            }
            Check();
        }
    }

    // Called by the objects' Marshal: the parcel wrote the marker before it
    // and, for a remote object, made room in the offset table.
    void BeginMarshal(size_t expectedStart, bool afterMarker, bool remote)
    {
        // Expect was called just before the write that led here, so any stray byte the parcel put
        // in front of the object shows at once.
        FUZZ_REQUIRE(parcel_.GetWritePosition() == expectedStart);
        if (afterMarker) {
            // The four marker bytes lie right before the object: with a start of 12 the marker
            // takes 8 to 12 and holds 1. It enters the model now, ahead of the values Marshal is
            // about to write, so that the model sees the writes in the parcel's order.
            const size_t at = expectedStart - 4;
            model_.Wrote(at, expectedStart);
            model_.Add(at, Int32Item(1));
        }
        // Done before the object's outcome is known: the table stays even if Marshal then fails
        // and the object is rolled back.
        if (remote) {
            model_.EnsureTable();
        }
    }
    bool WriteValue(int32_t value)
    {
        // An object's value is an ordinary Int32 to the model, so it can later be read back alone
        // or be overwritten like any other item.
        return Written([value](Parcel &p) { return p.WriteInt32(value); }, 4, Int32Item(value).readBack);
    }
    // WriteParcelable or WriteStrongParcelable of object (null allowed).
    bool WriteObject(const ScriptObject *object, bool strong)
    {
        if (object == nullptr) {
            // A null object is a lone marker of 0. The strong form's result cannot be relied on,
            // so claimsSuccess makes Written judge by the cursor instead.
            const bool ok = Written(
                [strong](Parcel &p) {
                    return strong ? p.WriteStrongParcelable(nullptr) : p.WriteParcelable(nullptr);
                },
                4, Int32Item(0).readBack, false, strong);
            // The strong form says true even when its marker did not fit.
            FUZZ_REQUIRE(!strong || ok);
            return ok;
        }
        // The position, data size and high-water mark are kept for a roll-back. The mark is
        // restarted at the end of this object's marker so that afterwards it covers only what this
        // object and its children wrote, not earlier, farther writes.
        const size_t at = parcel_.GetWritePosition();
        const size_t oldSize = model_.dataSize;
        const size_t oldHighWater = model_.highWater;
        model_.highWater = at + 4;
        const int before = object->Marshalled();
        // Must come before the call, since Marshal runs inside it and checks the start. It is set
        // anew for each write because the same object may be written many times, at different
        // places.
        object->Expect(at + 4, true);
        // The smart pointer wants a non-const target. It is a temporary whose reference is gone
        // after the call, and the pool's own reference keeps the object alive meanwhile.
        auto *target = const_cast<ScriptObject *>(object);
        const bool ok = strong ? parcel_.WriteStrongParcelable(sptr<Parcelable>(target))
                               : parcel_.WriteParcelable(object);
        // An object never contains itself, so a higher count can only come from this write, not
        // from a nested one.
        const bool marshalled = object->Marshalled() > before;
        // Holds for a failed strong write as well: the flag is expected as soon as the call was
        // made.
        FUZZ_REQUIRE(!strong || object->Held());
        if (!marshalled) {
            // The marker did not fit: nothing was written.
            FUZZ_REQUIRE(!ok && parcel_.GetWritePosition() == at);
        } else if (object->Remote() && ok) {
            // The offset names the object's first byte, after the marker. Children were written
            // inside Marshal, so theirs are already recorded by now. A non-remote object reaches
            // neither this branch nor the next: whatever its Marshal wrote stays, even on failure.
            Recorded(object, at + 4);
        } else if (object->Remote()) {
            // The marker and everything after it disappear.
            model_.Overwrite(at, model_.highWater);
            // For a remote object whose marker was at 16, the write cursor goes back to 16 and
            // offsets from 16 on are dropped, nested objects' included. The data size is restored
            // from its saved value instead, because SetDataSize can leave it different from the
            // cursor. holds_ is left as it is, so references taken for nested objects are still
            // expected.
            model_.writeCursor = at;
            model_.dataSize = oldSize;
            model_.DropOffsetsFrom(at);
        }
        // Gives an enclosing object's write its own mark back, raised by what this one wrote;
        // without this, an outer roll-back could miss bytes.
        model_.highWater = std::max(oldHighWater, model_.highWater);
        return ok;
    }

private:
    // The item's reader starts wherever the read cursor stands, so the caller has to place the
    // cursor on the item first. The size is that of the encoding, not of T: an int8_t written by
    // WriteInt8 takes 4.
    template <typename T> static Item ScalarItem(size_t size, bool (Parcel::*read)(T &), T value)
    {
        return {size, [read, value](Parcel &p) {
                    T back{};
                    return (p.*read)(back) && Same(back, value);
                }};
    }
    static Item Int32Item(int32_t value) { return ScalarItem<int32_t>(4, &Parcel::ReadInt32, value); }

    // Runs a writer whose encoding takes size bytes and whose reader is
    // readBack. A writer that fails writes nothing unless partial: then what
    // it wrote stays, short of the whole value.
    template <typename Write>
    bool Written(Write write, size_t size, std::function<bool(Parcel &)> readBack, bool partial = false,
                 bool claimsSuccess = false)
    {
        // The cursor before and after the call is the evidence: a success must move it by exactly
        // size, and a failure must leave it or, when partial, stop strictly inside the value.
        const size_t at = parcel_.GetWritePosition();
        const bool ok = write(parcel_);
        const size_t end = parcel_.GetWritePosition();
        // A writer whose result says true regardless is judged by whether the cursor moved.
        const bool wrote = claimsSuccess ? end != at : ok;
        if (wrote) {
            // Nothing at all may be written into a read-only parcel.
            FUZZ_REQUIRE(model_.writable || size == 0);
            FUZZ_REQUIRE(end == at + size);
            model_.Wrote(at, end);
            // The reader is stored under the start position and runs many steps later, so it must
            // own copies of all it compares with.
            model_.Add(at, {size, std::move(readBack)});
        } else {
            FUZZ_REQUIRE(end == at || (partial && end > at && end < at + size));
            if (end != at) {
                // A partial write gets no item, as it cannot be read back, but the model must
                // still learn of the bytes so that older items under them are forgotten. A
                // 5-character string needs 4 + 8 bytes; if only its length fitted, the cursor
                // stands 4 further on.
                model_.Wrote(at, end);
            }
        }
        return ok;
    }

    // Any value of T, floating-point ones from their bits.
    template <typename T> T Any()
    {
        // A bool is drawn as such because copying arbitrary bits into one could give it a value
        // that is neither true nor false.
        if constexpr (std::is_same_v<T, bool>) {
            return in_.ConsumeBool();
        } else {
            const auto bits = in_.ConsumeIntegral<uint64_t>();
            T value{};
            memcpy(&value, &bits, sizeof value);
            return value;
        }
    }

    // A writer of T and its reader into a T, for size bytes.
    template <typename T> void Scalar(bool (Parcel::*write)(T), bool (Parcel::*read)(T &), size_t size)
    {
        // Drawn once and captured by value in both lambdas, so that the write and the much later
        // read-back see the same value.
        const T value = Any<T>();
        Written([write, value](Parcel &p) { return (p.*write)(value); }, size,
                ScalarItem<T>(size, read, value).readBack);
    }

    template <typename T>
    void Vector(bool (Parcel::*write)(const std::vector<T> &), bool (Parcel::*read)(std::vector<T> *),
                const std::vector<T> &values, size_t size)
    {
        // Allowed to be partial: the count or some leading elements may be in the parcel when a
        // later element does not fit.
        Written([write, values](Parcel &p) { return (p.*write)(values); }, size,
                [read, values](Parcel &p) {
                    std::vector<T> back;
                    return (p.*read)(&back) && Same(back, values);
                },
                true);
    }

    // A vector of up to 12 numbers, each stored in elementBytes; the whole is
    // padded to 4 bytes.
    template <typename T>
    void Numbers(bool (Parcel::*write)(const std::vector<T> &), bool (Parcel::*read)(std::vector<T> *),
                 size_t elementBytes)
    {
        std::vector<T> values(in_.ConsumeIntegralInRange<size_t>(0, 12));
        // The forwarding reference is needed for vector<bool>, whose iterators yield temporary
        // proxies that a plain auto & would not bind to.
        for (auto &&value : values) {
            value = Any<T>();
        }
        // Four bytes of count, then the padded elements: five elements of 1 byte give 4 + 8 = 12,
        // three of 2 bytes give 4 + 8 = 12, three stored in 4 bytes give 16.
        Vector(write, read, values, 4 + Padded(values.size() * elementBytes));
    }

    std::string Text(size_t most) { return in_.ConsumeRandomLengthString(most); }
    std::u16string Text16(size_t most)
    {
        std::u16string text(in_.ConsumeIntegralInRange<size_t>(0, most), u'\0');
        for (char16_t &unit : text) {
            // Any unit may come up, including zero and unpaired surrogates, so the parcel has to
            // carry the text by length and without interpreting it.
            unit = in_.ConsumeIntegral<char16_t>();
        }
        return text;
    }
    std::vector<uint8_t> Bytes(size_t most)
    {
        const size_t length = in_.ConsumeIntegralInRange<size_t>(0, most);
        std::vector<uint8_t> bytes = in_.ConsumeBytes<uint8_t>(length);
        // The provider returns fewer bytes than asked when the input runs short; zeros fill the
        // rest so that the drawn length holds.
        bytes.resize(length);
        return bytes;
    }

    // Reads back raw bytes at the read cursor, then passes the padding.
    static Item BytesItem(const std::vector<uint8_t> &bytes, size_t size, bool unpadReader)
    {
        // ReadBuffer is expected to stop right after the bytes, so the padding is skipped here, 3
        // bytes for 5 stored in 8; ReadUnpadBuffer is expected to pass it by itself. Null counts
        // as a failed read even for an empty buffer.
        return {size, [bytes, size, unpadReader](Parcel &p) {
                    const uint8_t *read =
                        unpadReader ? p.ReadUnpadBuffer(bytes.size()) : p.ReadBuffer(bytes.size());
                    if (read == nullptr ||
                        (!bytes.empty() && memcmp(read, bytes.data(), bytes.size()) != 0)) {
                        return false;
                    }
                    if (!unpadReader) {
                        p.SkipBytes(size - bytes.size());
                    }
                    return true;
                }};
    }

    // Notes a remote object that was written in full. Each recorded write of a held object adds
    // one expected reference, so writing the same object twice counts two.
    void Recorded(const ScriptObject *object, size_t position)
    {
        model_.EnsureTable();
        model_.AddOffset(position);
        if (object->Held()) {
            ++holds_[object];
        }
    }

    // Pairs each writer with its own reader and its encoded size. The plain narrow types take a
    // whole 4 bytes, the Unaligned ones only their own 1 or 2, so after those the cursor need not
    // be a multiple of four and later writes start at odd positions too.
    void WriteScalars(int which)
    {
        switch (which) {
        case 0:
            return Scalar<bool>(&Parcel::WriteBool, &Parcel::ReadBool, 4);
        case 1:
            return Scalar<int8_t>(&Parcel::WriteInt8, &Parcel::ReadInt8, 4);
        case 2:
            return Scalar<int16_t>(&Parcel::WriteInt16, &Parcel::ReadInt16, 4);
        case 3:
            return Scalar<int32_t>(&Parcel::WriteInt32, &Parcel::ReadInt32, 4);
        case 4:
            return Scalar<int64_t>(&Parcel::WriteInt64, &Parcel::ReadInt64, 8);
        case 5:
            return Scalar<uint8_t>(&Parcel::WriteUint8, &Parcel::ReadUint8, 4);
        case 6:
            return Scalar<uint16_t>(&Parcel::WriteUint16, &Parcel::ReadUint16, 4);
        case 7:
            return Scalar<uint32_t>(&Parcel::WriteUint32, &Parcel::ReadUint32, 4);
        case 8:
            return Scalar<uint64_t>(&Parcel::WriteUint64, &Parcel::ReadUint64, 8);
        case 9:
            return Scalar<float>(&Parcel::WriteFloat, &Parcel::ReadFloat, 4);
        case 10:
            return Scalar<double>(&Parcel::WriteDouble, &Parcel::ReadDouble, 8);
        case 11:
            return Scalar<int8_t>(&Parcel::WriteInt8Unaligned, &Parcel::ReadInt8Unaligned, 1);
        case 12:
            return Scalar<int16_t>(&Parcel::WriteInt16Unaligned, &Parcel::ReadInt16Unaligned, 2);
        case 13:
            return Scalar<uint8_t>(&Parcel::WriteUint8Unaligned, &Parcel::ReadUint8Unaligned, 1);
        case 14:
            return Scalar<uint16_t>(&Parcel::WriteUint16Unaligned, &Parcel::ReadUint16Unaligned, 2);
        case 15: {
            // The two writers whose readers only return the value.
            const auto value = Any<uintptr_t>();
            // ReadPointer cannot report a failure. A failed read of a zero value would look right
            // here, and is caught by the cursor check in Read instead.
            Written([value](Parcel &p) { return p.WritePointer(value); }, 8,
                    [value](Parcel &p) { return p.ReadPointer() == value; });
            return;
        }
        default: {
            const bool value = in_.ConsumeBool();
            Written([value](Parcel &p) { return p.WriteBoolUnaligned(value); }, 1,
                    [value](Parcel &p) { return p.ReadBoolUnaligned() == value; });
            return;
        }
        }
    }

    void WriteStrings(int which)
    {
        switch (which) {
        case 0: {
            std::string text = Text(40);
            // A C string ends at its first zero, so the expected text is cut there too; with no
            // zero in it, substr keeps everything. The terminator counts before padding: 3
            // characters take 4 bytes, 4 take 8.
            text = text.substr(0, text.find('\0'));
            Written([text](Parcel &p) { return p.WriteCString(text.c_str()); }, Padded(text.size() + 1),
                    [text](Parcel &p) {
                        const char *back = p.ReadCString();
                        return back != nullptr && text == back;
                    });
            break;
        }
        case 1: {
            const std::string text = Text(60);
            // This text may contain zeros, as its length is stored ahead of it. The prefix may be
            // written when the characters no longer fit, hence partial.
            Written([text](Parcel &p) { return p.WriteString(text); }, 4 + Padded(text.size() + 1),
                    [text](Parcel &p) {
                        std::string back;
                        return p.ReadString(back) && back == text;
                    },
                    true);
            break;
        }
        case 2: {
            const std::u16string text = Text16(30);
            // Two bytes for each unit and two for the terminator: 3 units take 4 + 8 = 12 bytes.
            Written([text](Parcel &p) { return p.WriteString16(text); }, 4 + Padded(2 * text.size() + 2),
                    [text](Parcel &p) {
                        std::u16string back;
                        return p.ReadString16(back) && back == text;
                    },
                    true);
            break;
        }
        case 3: {
            // One time in four the pointer is null. Then only a length of -1 is stored, whatever
            // size is passed, and that -1 is what tells null from an empty string on reading.
            // Those 4 bytes go in whole or not at all, so only the non-null form may be partial.
            const bool null = in_.ConsumeIntegralInRange(0, 3) == 0;
            const std::string text = Text(60);
            Written(
                [null, text](Parcel &p) {
                    return p.WriteString8WithLength(null ? nullptr : text.data(), text.size());
                },
                null ? 4 : 4 + Padded(text.size() + 1),
                [null, text](Parcel &p) {
                    int32_t length = 0;
                    const std::string back = p.ReadString8WithLength(length);
                    return null ? back.empty() && length == -1
                                : back == text && length == static_cast<int32_t>(text.size());
                },
                !null);
            break;
        }
        default: {
            const bool null = in_.ConsumeIntegralInRange(0, 3) == 0;
            const std::u16string text = Text16(30);
            Written(
                [null, text](Parcel &p) {
                    return p.WriteString16WithLength(null ? nullptr : text.data(), text.size());
                },
                null ? 4 : 4 + Padded(2 * text.size() + 2),
                [null, text](Parcel &p) {
                    int32_t length = 0;
                    const std::u16string back = p.ReadString16WithLength(length);
                    return null ? back.empty() && length == -1
                                : back == text && length == static_cast<int32_t>(text.size());
                },
                !null);
            break;
        }
        }
    }

    void WriteBuffers(int which)
    {
        // Built once and shared by all inputs, so that a large buffer does not use up fuzzer input
        // for its content.
        static const std::vector<uint8_t> zeros(kBigBuffer);
        switch (which) {
        case 0:
        case 1: {
            // Now and then one that meets the growth limit.
            const bool big = in_.ConsumeIntegralInRange(0, 31) == 0;
            const std::vector<uint8_t> bytes =
                big ? std::vector<uint8_t>(zeros.begin(),
                                           zeros.begin() + in_.ConsumeIntegralInRange<size_t>(0, kBigBuffer))
                    : Bytes(300);
            // Both writers are expected to take the padded size, and the reader is drawn
            // independently of the writer, so each writer is checked against each reader.
            const bool unpad = which == 1;
            Written(
                [&bytes, unpad](Parcel &p) {
                    return unpad ? p.WriteUnpadBuffer(bytes.data(), bytes.size())
                                 : p.WriteBuffer(bytes.data(), bytes.size());
                },
                Padded(bytes.size()), BytesItem(bytes, Padded(bytes.size()), in_.ConsumeBool()).readBack);
            break;
        }
        case 2: {
            // Into the room there, without growing.
            const std::vector<uint8_t> bytes = Bytes(80);
            // No padding here: 5 bytes move the cursor by 5, and the item's reader has nothing to
            // skip.
            Written([&bytes](Parcel &p) { return p.WriteDataBytes(bytes.data(), bytes.size()); },
                    bytes.size(), BytesItem(bytes, bytes.size(), false).readBack);
            break;
        }
        case 3: {
            // The range includes 4, one more than is accepted, to see it refused. WritePadBytes
            // gives no result, so the cursor tells what happened.
            const size_t padding = in_.ConsumeIntegralInRange<size_t>(0, 4);
            const size_t at = parcel_.GetWritePosition();
            parcel_.WritePadBytes(padding);
            const size_t end = parcel_.GetWritePosition();
            FUZZ_REQUIRE(end == at || (padding <= 3 && end == at + padding && model_.writable));
            if (end != at) {
                model_.Wrote(at, end);
                model_.Add(at, BytesItem(std::vector<uint8_t>(padding), padding, false));
            }
            break;
        }
        default: {
            // The strings' tail: the units, a zero terminator of typeSize bytes
            // counted in size, zero padding.
            const size_t typeSize = in_.ConsumeBool() ? 2 : 1;
            std::vector<uint8_t> bytes = Bytes(40);
            const size_t size = bytes.size();
            std::vector<uint8_t> stored = bytes;
            // The writer is expected to replace the last typeSize bytes by zeros: 4 bytes with a
            // typeSize of 2 keep their first two. When the buffer is shorter than the terminator,
            // all of it is expected to be zero.
            for (size_t i = size >= typeSize ? size - typeSize : 0; i < size; ++i) {
                stored[i] = 0;
            }
            Written(
                [&bytes, typeSize](Parcel &p) {
                    // An empty vector's data() may be null, so a valid address is passed in its
                    // place.
                    const void *data = bytes.empty() ? static_cast<const void *>("") : bytes.data();
                    return p.WriteBufferAddTerminator(data, bytes.size(), typeSize);
                },
                Padded(size), BytesItem(stored, Padded(size), true).readBack);
            break;
        }
        }
    }

    // The last argument of Numbers is the stored width of one element, which does not follow from
    // the type: int16_t elements take 4 bytes each and uint16_t elements 2.
    void WriteVectors(int which)
    {
        switch (which) {
        case 0:
            return Numbers<bool>(&Parcel::WriteBoolVector, &Parcel::ReadBoolVector, 4);
        case 1:
            return Numbers<int8_t>(&Parcel::WriteInt8Vector, &Parcel::ReadInt8Vector, 1);
        case 2:
            return Numbers<int16_t>(&Parcel::WriteInt16Vector, &Parcel::ReadInt16Vector, 4);
        case 3:
            return Numbers<int32_t>(&Parcel::WriteInt32Vector, &Parcel::ReadInt32Vector, 4);
        case 4:
            return Numbers<int64_t>(&Parcel::WriteInt64Vector, &Parcel::ReadInt64Vector, 8);
        case 5:
            return Numbers<uint8_t>(&Parcel::WriteUInt8Vector, &Parcel::ReadUInt8Vector, 1);
        case 6:
            return Numbers<uint16_t>(&Parcel::WriteUInt16Vector, &Parcel::ReadUInt16Vector, 2);
        case 7:
            return Numbers<uint32_t>(&Parcel::WriteUInt32Vector, &Parcel::ReadUInt32Vector, 4);
        case 8:
            return Numbers<uint64_t>(&Parcel::WriteUInt64Vector, &Parcel::ReadUInt64Vector, 8);
        case 9:
            return Numbers<float>(&Parcel::WriteFloatVector, &Parcel::ReadFloatVector, 4);
        case 10:
            return Numbers<double>(&Parcel::WriteDoubleVector, &Parcel::ReadDoubleVector, 8);
        case 11: {
            std::vector<std::string> v(in_.ConsumeIntegralInRange<size_t>(0, 5));
            // The count, then each string encoded as WriteString does it: "ab" and "abcd" give 4 +
            // (4 + 4) + (4 + 8) = 24.
            size_t size = 4;
            for (std::string &text : v) {
                text = Text(20);
                size += 4 + Padded(text.size() + 1);
            }
            Vector(&Parcel::WriteStringVector, &Parcel::ReadStringVector, v, size);
            break;
        }
        default: {
            std::vector<std::u16string> v(in_.ConsumeIntegralInRange<size_t>(0, 5));
            size_t size = 4;
            for (std::u16string &text : v) {
                text = Text16(10);
                size += 4 + Padded(2 * text.size() + 2);
            }
            Vector(&Parcel::WriteString16Vector, &Parcel::ReadString16Vector, v, size);
            break;
        }
        }
    }

    const ScriptObject *PickObject()
    {
        return pool_[in_.ConsumeIntegralInRange<size_t>(0, kPoolSize - 1)].GetRefPtr();
    }

    void WriteObjects(int which)
    {
        switch (which) {
        case 0:
            WriteObject(in_.ConsumeIntegralInRange(0, 7) == 0 ? nullptr : PickObject(), in_.ConsumeBool());
            break;
        case 1: {
            // A remote object on its own: no marker, and no roll-back.
            const ScriptObject *object = PickObject();
            // Marshal still checks its start, though without a marker before it. An object that is
            // not remote must be turned down before Marshal is called. If Marshal fails, the bytes
            // it wrote stay in the parcel and in the model, and no offset is recorded.
            const size_t at = parcel_.GetWritePosition();
            const int before = object->Marshalled();
            object->Expect(at, false);
            const bool ok = parcel_.WriteRemoteObject(object);
            FUZZ_REQUIRE(object->Remote() || (!ok && object->Marshalled() == before));
            if (ok) {
                Recorded(object, at);
            }
            break;
        }
        case 2: {
            // Reaches 8 past the data, since an offset need not name a real object here. One time
            // in four no room is made first, and the writer's result must then agree with the room
            // the model knows of. EnsureObjectsCapacity has to succeed whatever failures_ says.
            const uint64_t offset = in_.ConsumeIntegralInRange<uint64_t>(0, model_.dataSize + 8);
            const bool ensure = in_.ConsumeIntegralInRange(0, 3) != 0;
            if (ensure) {
                FUZZ_REQUIRE(parcel_.EnsureObjectsCapacity());
                model_.EnsureTable();
            }
            FUZZ_REQUIRE(parcel_.WriteObjectOffset(offset) == model_.AddOffset(offset));
            break;
        }
        case 3: {
            std::vector<uint64_t> offsets(in_.ConsumeIntegralInRange<size_t>(0, 8));
            for (uint64_t &offset : offsets) {
                offset = in_.ConsumeIntegralInRange<uint64_t>(0, model_.dataSize + 8);
            }
            // The array lives only until the end of this case, while the model goes on expecting
            // its offsets in the parcel.
            parcel_.InjectOffsets(reinterpret_cast<uintptr_t>(offsets.data()), offsets.size());
            for (uint64_t offset : offsets) {
                // Inside the loop on purpose: an empty list must not give the model a table.
                model_.EnsureTable();
                model_.AddOffset(offset);
            }
            break;
        }
        case 4: {
            const size_t read = parcel_.GetReadPosition();
            // True only when 24 bytes of data follow the read cursor and the cursor stands exactly
            // on a recorded offset.
            const bool expected = read + 24 <= model_.dataSize && model_.HasOffset(read);
            FUZZ_REQUIRE(parcel_.CheckOffsets() == expected);
            break;
        }
        default:
            parcel_.ClearObjects();
            model_.ClearObjects();
            // Clearing the objects gives up the parcel's references, so Check then expects just
            // the pool's own.
            holds_.clear();
            break;
        }
    }

    void Positions(int which)
    {
        // Taken before the operation, as most of the expectations below compare with the capacity
        // it started from.
        const size_t capacity = parcel_.GetDataCapacity();
        switch (which) {
        case 0: {
            const size_t size = in_.ConsumeIntegralInRange<size_t>(0, capacity + 8);
            FUZZ_REQUIRE(parcel_.SetDataSize(size) == (size <= capacity));
            if (size <= capacity) {
                model_.SetEnd(size);
            }
            break;
        }
        case 1: {
            const size_t wanted = in_.ConsumeIntegralInRange<size_t>(0, model_.dataSize + 8192);
            // If this counter changes during the call, the allocator refused a request, which is
            // the only accepted reason for failure besides a size not above the data. Success sets
            // the capacity exactly and may shrink it: with 20 bytes of data, 100 may become 50.
            const int failures = failures_;
            const bool ok = parcel_.SetDataCapacity(wanted);
            FUZZ_REQUIRE(parcel_.GetDataCapacity() == (ok ? wanted : capacity));
            FUZZ_REQUIRE(ok == (wanted > model_.dataSize && failures == failures_));
            break;
        }
        case 2: {
            const size_t limit = parcel_.GetMaxCapacity();
            const size_t wanted = in_.ConsumeIntegralInRange<size_t>(0, 1 << 20);
            // The limit can only be raised; an equal or lower value is refused and changes
            // nothing.
            FUZZ_REQUIRE(parcel_.SetMaxCapacity(wanted) == (wanted > limit));
            FUZZ_REQUIRE(parcel_.GetMaxCapacity() == std::max(limit, wanted));
            break;
        }
        case 3: {
            const size_t wanted = in_.ConsumeIntegralInRange<size_t>(
                0, in_.ConsumeIntegralInRange(0, 15) == 0 ? kBigBuffer : 8192);
            const bool ok = parcel_.EnsureWritableCapacity(wanted);
            // More room than asked is fine. A failure must keep the old capacity, and a parcel
            // over parsed memory must refuse even a request for 0 bytes.
            FUZZ_REQUIRE(!ok || parcel_.GetWritableBytes() >= wanted);
            FUZZ_REQUIRE(ok || parcel_.GetDataCapacity() == capacity);
            FUZZ_REQUIRE(model_.writable || !ok);
            break;
        }
        case 4: {
            const size_t position = in_.ConsumeIntegralInRange<size_t>(0, model_.dataSize + 8);
            FUZZ_REQUIRE(parcel_.RewindRead(position) == (position <= model_.dataSize));
            FUZZ_REQUIRE(position > model_.dataSize || parcel_.GetReadPosition() == position);
            break;
        }
        case 5: {
            const size_t position = in_.ConsumeIntegralInRange<size_t>(0, model_.dataSize + 8);
            FUZZ_REQUIRE(parcel_.RewindWrite(position) == (position <= model_.dataSize));
            if (position <= model_.dataSize) {
                // Rewinding the write cursor also cuts the data there, so the model's end and its
                // cursor move together.
                model_.SetEnd(position);
                model_.writeCursor = position;
            }
            break;
        }
        default: {
            const size_t read = parcel_.GetReadPosition();
            const size_t readable = parcel_.GetReadableBytes();
            const size_t bytes = in_.ConsumeIntegralInRange<size_t>(0, readable + 8);
            parcel_.SkipBytes(bytes);
            // A skip beyond the readable bytes puts the cursor at the capacity, not at the end of
            // the data: at 4 of 16 bytes with a capacity of 64, skipping 13 leads to 64.
            const size_t expected = bytes <= readable ? read + bytes : std::max(read, capacity);
            FUZZ_REQUIRE(parcel_.GetReadPosition() == expected);
            break;
        }
        }
    }

    void Memory(int which)
    {
        // The address before the operation; zero means that the parcel has no block yet, which
        // decides most of the outcomes below.
        const uintptr_t data = parcel_.GetData();
        switch (which) {
        case 0: {
            // A new allocator of the same kind; a refused one stays ours.
            auto *next = new TrackingAllocator(failures_);
            const int failures = failures_;
            const bool ok = parcel_.SetAllocator(next);
            // Only existing data has to be copied into a block of the new allocator, so only then
            // can a pending failure make the change fail. After the move the capacity equals the
            // data size.
            const bool moves = data != 0 && model_.dataSize > 0;
            FUZZ_REQUIRE(ok == (!moves || failures == 0));
            if (!ok) {
                delete next;
                break;
            }
            current_ = next;
            // A block without data is given up instead of moved, and the parcel starts again from
            // position 0.
            if (data != 0 && model_.dataSize == 0) {
                FUZZ_REQUIRE(parcel_.GetData() == 0 && parcel_.GetReadPosition() == 0);
                model_.writeCursor = 0;
            }
            FUZZ_REQUIRE(!moves || parcel_.GetDataCapacity() == model_.dataSize);
            break;
        }
        case 1:
            // Null and the allocator already installed must both be refused.
            FUZZ_REQUIRE(!parcel_.SetAllocator(in_.ConsumeBool() ? nullptr : current_));
            break;
        case 2: {
            // Foreign memory, as a driver fills it: a block of the installed
            // allocator, which the parcel then releases through it.
            const std::vector<uint8_t> bytes = Bytes(200);
            void *block = current_->Alloc(bytes.size());
            if (block == nullptr) {
                break;
            }
            if (!bytes.empty()) {
                memcpy(block, bytes.data(), bytes.size());
            }
            const bool ok = parcel_.ParseFrom(reinterpret_cast<uintptr_t>(block), bytes.size());
            // Memory is accepted only while the parcel has no block. When refused, the block is
            // still ours and goes back to the allocator that made it.
            FUZZ_REQUIRE(ok == (data == 0));
            if (!ok) {
                current_->Dealloc(block);
                break;
            }
            // The parcel is read-only from here on. No items are added: these bytes were not
            // written as values, so only the walk reads them.
            model_.dataSize = bytes.size();
            model_.writable = false;
            break;
        }
        case 3:
            parcel_.FlushBuffer();
            // Data and offsets are flushed independently: each part of the model is reset only if
            // the parcel had that part.
            if (data != 0) {
                model_.FlushData();
            }
            if (model_.tableCapacity > 0) {
                model_.ClearObjects();
                holds_.clear();
            }
            break;
        default:
            // Arms up to three refusals for the allocator requests that follow, in whichever later
            // step they come.
            failures_ = in_.ConsumeIntegralInRange(0, 3);
            break;
        }
    }

    void Read(int which)
    {
        if (which == 0) {
            const size_t at = parcel_.GetReadPosition();
            // Only an item that starts exactly at the cursor can be checked; elsewhere the step
            // does nothing. The reader must return the written value and also leave the cursor at
            // the item's end.
            const auto item = model_.items.find(at);
            if (item != model_.items.end()) {
                FUZZ_REQUIRE(item->second.readBack(parcel_));
                FUZZ_REQUIRE(parcel_.GetReadPosition() == at + item->second.size);
            }
            return;
        }
        // Fetched anew each time, because growth or a change of allocator may have moved the
        // block.
        const auto *data = reinterpret_cast<const uint8_t *>(parcel_.GetData());
        Walk(data, parcel_.GetDataSize())
            .Run(parcel_, in_.ConsumeIntegral<uint8_t>(), in_.ConsumeIntegral<uint8_t>());
    }

    void Step(int op)
    {
        // Of 30 values, 6 write scalars, 2 each strings, buffers and vectors, 3 objects, 4 move
        // positions, 3 change memory and 8 read, a third of those as a free walk. Each inner range
        // must match the cases of the method it feeds: a new case is never reached until its range
        // is widened. Reordering changes what saved inputs do.
        if (op < 6) {
            WriteScalars(in_.ConsumeIntegralInRange(0, 16));
        } else if (op < 8) {
            WriteStrings(in_.ConsumeIntegralInRange(0, 4));
        } else if (op < 10) {
            WriteBuffers(in_.ConsumeIntegralInRange(0, 4));
        } else if (op < 12) {
            WriteVectors(in_.ConsumeIntegralInRange(0, 12));
        } else if (op < 15) {
            WriteObjects(in_.ConsumeIntegralInRange(0, 5));
        } else if (op < 19) {
            Positions(in_.ConsumeIntegralInRange(0, 6));
        } else if (op < 22) {
            Memory(in_.ConsumeIntegralInRange(0, 4));
        } else {
            Read(in_.ConsumeIntegralInRange(0, 2) == 0 ? 1 : 0);
        }
    }

    // With PARCEL_SCRIPT_TRACE set, each step is printed: to follow a
    // finding's input step by step.
    void Trace(size_t step, int op)
    {
        fprintf(stderr, "step %zu op %d: size %zu write %zu read %zu capacity %zu offsets", step, op,
                parcel_.GetDataSize(), parcel_.GetWritePosition(), parcel_.GetReadPosition(),
                parcel_.GetDataCapacity());
        for (uint64_t offset : model_.offsets) {
            fprintf(stderr, " %llu", static_cast<unsigned long long>(offset));
        }
        fprintf(stderr, " (parcel %zu)\n", parcel_.GetOffsetsSize());
    }

    void Check()
    {
        model_.Check(parcel_);
        const uintptr_t data = parcel_.GetData();
        if (data == 0) {
            // Without a block there can be no capacity; otherwise the block must come from the
            // allocator now installed and be at least as large as the parcel claims.
            FUZZ_REQUIRE(parcel_.GetDataCapacity() == 0);
        } else {
            const void *block = reinterpret_cast<const void *>(data);
            FUZZ_REQUIRE(current_->Made(block) && current_->SizeOf(block) >= parcel_.GetDataCapacity());
        }
        for (const sptr<ScriptObject> &object : pool_) {
            // One reference is the pool's, the others are those the parcel should hold. Temporary
            // pointers made during a step are gone by now, so the count must match exactly.
            const auto held = holds_.find(object.GetRefPtr());
            FUZZ_REQUIRE(object->GetSptrRefCount() == 1 + (held == holds_.end() ? 0 : held->second));
        }
    }

    FuzzedDataProvider &in_;
    const bool trace_ = getenv("PARCEL_SCRIPT_TRACE") != nullptr;
    // Refusals still pending, shared with each allocator made here. It has to stay above current_,
    // whose initializer already uses it.
    int failures_ = 0;
    // Declared before parcel_ and so destroyed after it: the parcel drops its references while the
    // objects still exist.
    std::vector<sptr<ScriptObject>> pool_;
    std::map<const ScriptObject *, int> holds_;
    ParcelModel model_;
    // Not owned: an installed allocator belongs to the parcel, and this pointer only follows which
    // one is in use, for Check and for making foreign blocks.
    TrackingAllocator *current_;
    Parcel parcel_;
};

bool ScriptObject::Marshal(Parcel &parcel) const
{
    (void)parcel;
    // Counted first, so that a Marshal which fails later still tells WriteObject that the marker
    // was written.
    ++marshalled_;
    script_.BeginMarshal(expectedStart_, afterMarker_, isRemoteObject_);
    // Written through the script, not straight to the parcel, so that the model records each
    // value; a child follows only if the value fitted.
    bool ok = script_.WriteValue(value_);
    if (ok && child_ != nullptr) {
        ok = script_.WriteObject(child_, childStrong_);
    }
    // A chosen failure comes after all the writing, so that a remote object's roll-back has real
    // bytes, and perhaps nested objects, to undo.
    return ok && !fails_;
}

} // namespace
} // namespace parcel_fuzz

// Rejected reads and writes log; the records go nowhere.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_support::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    {
        // The inner block destroys the Script, with its parcel and pool, before the objects are
        // counted.
        parcel_fuzz::Script script(in);
        script.Run();
    }
    // The parcel released what it held, and the pool the rest.
    FUZZ_REQUIRE(parcel_fuzz::g_liveObjects == 0);
    return 0;
}
