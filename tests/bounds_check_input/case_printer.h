// Names a table case by its input and format in failure messages. Include it
// inside a test file's unnamed namespace, where the case tables live, so
// that argument-dependent lookup finds the printer; <ostream> and <utility>
// must be included before.
#ifndef UVO_TESTS_BOUNDS_CHECK_INPUT_CASE_PRINTER_H
#define UVO_TESTS_BOUNDS_CHECK_INPUT_CASE_PRINTER_H

template <typename Case, typename = decltype(std::declval<Case>().input),
          typename = decltype(std::declval<Case>().format)>
std::ostream &operator<<(std::ostream &out, const Case &c)
{
    return out << '"' << c.input << "\" with \"" << c.format << '"';
}

#endif
