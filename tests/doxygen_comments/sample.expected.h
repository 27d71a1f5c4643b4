/// @file sample.h The file's first comment: it documents the file, \<tags\> and 100\% escaped,
/// `but not <this> code`. @ingroup demo
#ifndef SAMPLE_H
#define SAMPLE_H

#define SAMPLE_LIMIT 8 /**< largest count */

/** A C block comment
   over two lines. */
int Alone(int value);

/**@{*/ /// Shared by the declarations of its paragraph.
int First();
int Second();
/**@}*/
// Stays a plain comment: a blank line follows.

namespace sample {

/// A class.
class Widget {
public:
    /**@{*/ /// Constructors share this; the destructor ends the group.
    Widget();
    explicit Widget(int size);
    /**@}*/ ~Widget();
    Widget(const Widget &) = delete; ///< Deleted.

    int Size() const { return size_; } ///< a member's own comment
    /// One body, one declaration.
    void Grow()
    {
        // Inside a body: stays plain.
        ++size_;
    }

private:
    int size_ = 0; ///< private, but converted all the same
};

} // namespace sample

#endif
