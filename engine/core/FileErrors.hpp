#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

// The messages of one file, added to a shared list. Past the first `shown`, one line
// "FILE: and N more errors" stands for the rest, so a broken file cannot flood the log or --check.
class FileErrors {
public:
    static constexpr int shown = 20;

    // what names the messages in the closing line ("errors", "warnings").
    FileErrors(std::vector<std::string>& out, std::string file, std::string what = "errors")
        : out_(out), file_(std::move(file)), what_(std::move(what)) {}

    void add(std::string line) {
        ++count_;
        if (count_ <= shown) {
            out_.push_back(std::move(line));
            return;
        }
        if (count_ == shown + 1) {
            moreLine_ = out_.size();
            out_.emplace_back();
        }
        out_[moreLine_] = file_ + ": and " + std::to_string(count_ - shown) + " more " + what_;
    }
    int count() const { return count_; }

private:
    std::vector<std::string>& out_;
    std::string file_;
    std::string what_;
    int count_ = 0;
    std::size_t moreLine_ = 0; // index in out_ of the "and N more" line
};

} // namespace engine
