#pragma once
// Standard output that keeps the first failed write, shared by the POSIX and
// Windows sides of process.h: the bytes go out through the side's own write
// (all of them, or the system's error code), and a failure is reported when
// the command ends instead of passing unnoticed.

#include <cstddef>
#include <streambuf>

namespace ntb::cli {

// `Error` is the system's error code type (errno's int, Windows' DWORD);
// `write` writes every byte and returns 0, or the error.
template <typename Error>
class CheckedOutputBuffer final : public std::streambuf {
 public:
  using WriteAll = Error (*)(const char* data, std::size_t size);
  explicit CheckedOutputBuffer(WriteAll write) : write_(write) { setp(buffer_, buffer_ + sizeof buffer_); }
  Error error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (Drain() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Drain(); }

 private:
  int Drain() {
    const auto size = static_cast<std::size_t>(pptr() - pbase());
    if (size > 0 && error_ == 0) error_ = write_(pbase(), size);
    setp(buffer_, buffer_ + sizeof buffer_);  // what could not be written is dropped
    return error_ == 0 ? 0 : -1;
  }

  WriteAll write_;
  char buffer_[8192];
  Error error_ = 0;
};

}  // namespace ntb::cli
