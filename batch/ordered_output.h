#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace batch {

enum class Stream { Out, Err };

// The console output of fonts handled side by side, let out in font order: what a font writes
// while an earlier font still has output to come is held back, with the order of its writes on
// both streams, and follows the earlier font's output as soon as that is complete. So the
// streams, and how they interleave, read as if one font had been handled after the other.
// Every member may be called from any thread.
class OrderedOutput {
  public:
    using Writer = std::function<void(std::string_view)>;
    OrderedOutput(Writer out, Writer err);

    // A new font, after all fonts opened before; its output is complete once every hold on it is
    // let go. Opening it is its first hold.
    std::size_t open();
    void hold(std::size_t font);
    void letGo(std::size_t font);

    void write(std::size_t font, Stream stream, std::string_view text);

  private:
    struct Held {
        std::vector<std::pair<Stream, std::string>> writes;
        int holds = 1;
    };

    void emit(Stream stream, std::string_view text);
    // Lets out the first font while it is complete, and what the next one has held back so far.
    void advance();

    Writer out_, err_;
    std::mutex mutex_;
    std::deque<Held> fonts_;  // from the first font whose output is not complete yet
    std::size_t first_ = 0;   // the number of that font
};

}  // namespace batch
