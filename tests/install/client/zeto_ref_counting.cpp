// Reference counting through the utility library's umbrella header: a
// counted class with a hook, strong and weak handles, promotion.
#include <uvofyrofw/zeto.h>

namespace {

int destroyed = 0;
int firstRefs = 0;

class Node : public ZETO::RefBase {
public:
    explicit Node(int value) : value_(value) {}
    ~Node() override { ++destroyed; }
    void OnFirstStrongRef(const void *) override { ++firstRefs; }
    int Value() const { return value_; }

private:
    int value_;
};

} // namespace

int main()
{
    ZETO::wptr<Node> weak;
    {
        ZETO::sptr<Node> strong = ZETO::MakeSptr<Node>(3);
        weak = strong;
        ZETO::sptr<Node> promoted = weak.Promote();
        if (promoted != strong || promoted->Value() != 3 || strong->GetSptrRefCount() != 2) {
            return 1;
        }
    }
    return destroyed == 1 && firstRefs == 1 && weak.Promote() == nullptr ? 0 : 1;
}
