#pragma once
// Small text conversions shared by the model, the configuration and the EDS writer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ntb {

// Removes leading and trailing space characters (only spaces).
std::string_view TrimBlanks(std::string_view text);

// The number a text begins with: blanks, tabs and line feeds skipped, an
// optional sign, decimal digits and one decimal point; stops at the first other
// character. A text without a number gives 0.
double LeadingNumber(std::string_view text);
// The same, or nothing when the text does not begin with a number.
std::optional<double> FindLeadingNumber(std::string_view text);

// Hexadecimal text to number: "a".."f" count as "A".."F", any other
// character adds its decimal digit value (0 for a non-digit). "3a", "3A" and
// "03A" all give 58; an empty text gives 0.
double HexTextToNumber(std::string_view text);

// The leading decimal digits of a text as a number; 0 when there are none.
int LeadingDigits(std::string_view text);

// Upper-case hexadecimal without leading zeros and without prefix (Hex(10) is "A").
std::string Hex(std::uint64_t value);
// Decimal without blanks.
std::string Dec(std::int64_t value);
// At least two digits, as the "##00" display format writes non-negative numbers.
std::string TwoDigits(int value);

// Describes the first character of `text` that is not printable ASCII (0x20
// to 0x7E), e.g. "contains the control character 0x0A at position 5"; nothing when all are.
std::optional<std::string> FindNonPrintableAscii(std::string_view text);

// A text that came from outside (a file, a device reply) made safe to show in
// a message: printable ASCII stays, tab, line feed and carriage return become
// "\t", "\n", "\r", every other byte "\xNN", so that no raw byte reaches
// a terminal or a log. At most `maxLength` characters of the result are kept;
// a cut text ends in "..." (within the length).
std::string MessageExcerpt(std::string_view text, std::size_t maxLength = 60);

}  // namespace ntb
