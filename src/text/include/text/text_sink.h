#pragma once

#include <string_view>
#include <type_traits>
#include <utility>

// Where text written in pieces goes: a callable taking each piece, referred to but not owned, so
// that passing one never allocates (unlike std::function). It must outlive the call it is given to.
class TextSink {
public:
    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, TextSink> && std::is_invocable_v<F&, std::string_view>)
        TextSink(F&& piece)  // NOLINT(google-explicit-constructor): lambdas are passed as sinks
        : object_(const_cast<void*>(static_cast<const void*>(&piece))), call_([](void* object, std::string_view text) {
              (*static_cast<std::remove_reference_t<F>*>(object))(text);
          }) {}

    void operator()(std::string_view text) const { call_(object_, text); }

private:
    void* object_;
    void (*call_)(void*, std::string_view);
};

// Text that writes itself in pieces to the sink it is given: a callable taking a TextSink,
// referred to but not owned, as TextSink is.
class TextSource {
public:
    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, TextSource> && std::is_invocable_v<F&, TextSink>)
        TextSource(F&& write)  // NOLINT(google-explicit-constructor): lambdas are passed as sources
        : object_(const_cast<void*>(static_cast<const void*>(&write))),
          call_([](void* object, TextSink sink) { (*static_cast<std::remove_reference_t<F>*>(object))(sink); }) {}

    void operator()(TextSink sink) const { call_(object_, sink); }

private:
    void* object_;
    void (*call_)(void*, TextSink);
};
