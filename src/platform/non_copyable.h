// The base of a class whose object owns something it gives back at its end
// (a window, a file, a thread, a blocked signal set, the current machine):
// a copy would give it back twice, so such an object is never copied.
#pragma once

namespace pobo {

class NonCopyable {
public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;

protected:
    NonCopyable() = default;
    ~NonCopyable() = default;
};

}  // namespace pobo
