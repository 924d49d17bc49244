#include "batch/ordered_output.h"

namespace batch {

OrderedOutput::OrderedOutput(Writer out, Writer err) : out_(std::move(out)), err_(std::move(err)) {}

std::size_t OrderedOutput::open() {
    std::lock_guard lock(mutex_);
    fonts_.emplace_back();
    return first_ + fonts_.size() - 1;
}

void OrderedOutput::hold(std::size_t font) {
    std::lock_guard lock(mutex_);
    ++fonts_[font - first_].holds;
}

void OrderedOutput::letGo(std::size_t font) {
    std::lock_guard lock(mutex_);
    --fonts_[font - first_].holds;
    advance();
}

void OrderedOutput::write(std::size_t font, Stream stream, std::string_view text) {
    std::lock_guard lock(mutex_);
    // The first font's output goes out at once: nothing earlier is left to wait for.
    if (font == first_)
        emit(stream, text);
    else
        fonts_[font - first_].writes.emplace_back(stream, std::string(text));
}

void OrderedOutput::emit(Stream stream, std::string_view text) {
    (stream == Stream::Out ? out_ : err_)(text);
}

void OrderedOutput::advance() {
    while (!fonts_.empty() && fonts_.front().holds == 0) {
        fonts_.pop_front();
        ++first_;
        if (fonts_.empty()) break;
        // The new first font writes straight through from now on; what it held back goes first.
        for (const auto& [stream, text] : fonts_.front().writes)
            emit(stream, text);
        fonts_.front().writes.clear();
    }
}

}  // namespace batch
