#include "platform/windows/console_input.h"

#include "platform/windows/wide.h"

namespace platform {

namespace {

constexpr wchar_t kCtrlZ = 0x1A;

bool isHighSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

}  // namespace

std::expected<bool, Error> ConsoleReader::readCharacter() {
    auto unit = readUnit_();
    if (!unit) return std::unexpected(unit.error());
    if (!*unit) return false;
    if (**unit == kCtrlZ && atLineStart_) {
        // The line that holds it, up to and with its line feed, is part of the end.
        for (;;) {
            auto rest = readUnit_();
            if (!rest) return std::unexpected(rest.error());
            if (!*rest || **rest == L'\n') return false;
        }
    }
    wchar_t units[2] = {**unit, 0};
    std::size_t count = 1;
    if (isHighSurrogate(units[0])) {
        // Its low half, when it has one; a lone half stays alone, and what came after it is
        // the next character.
        auto second = readUnit_();
        if (second && *second) {
            units[1] = **second;
            count = 2;
        }
    }
    atLineStart_ = units[count - 1] == L'\n';
    pending_ = narrow(std::wstring_view(units, count));
    pendingAt_ = 0;
    return true;
}

std::expected<std::optional<std::uint8_t>, Error> ConsoleReader::readByte() {
    if (pendingAt_ == pending_.size()) {
        auto more = readCharacter();
        if (!more) return std::unexpected(more.error());
        if (!*more) return std::nullopt;
    }
    return static_cast<std::uint8_t>(pending_[pendingAt_++]);
}

std::expected<std::optional<std::uint8_t>, Error> RedirectedReader::readByte() {
    if (!started_) {
        started_ = true;
        static constexpr std::string_view kMark = "\xEF\xBB\xBF";
        while (pending_.size() < kMark.size()) {
            auto byte = readByte_();
            if (!byte) return std::unexpected(byte.error());
            if (!*byte) break;
            pending_.push_back(static_cast<char>(**byte));
            if (!kMark.starts_with(pending_)) break;
        }
        if (pending_ == kMark) pending_.clear();
    }
    if (pendingAt_ < pending_.size()) return static_cast<std::uint8_t>(pending_[pendingAt_++]);
    return readByte_();
}

}  // namespace platform
