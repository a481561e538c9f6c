#pragma once
// Texts the windows show that the core does not already hold: the program's
// title, questions, captions shared by several windows.

#include <QString>
#include <array>
#include <string>
#include <string_view>

namespace ntb::ui {

// Title of the main message boxes and of the About window.
inline constexpr std::string_view kProgramTitle = "NTB-3x60 Configurator";
inline constexpr std::string_view kWarningTitle = "Warning";

inline constexpr std::string_view kExitQueryTitle = "Exit Query";
inline constexpr std::string_view kExitQuestion = "Are you sure to exit this program?";
inline constexpr std::string_view kNotSupportedMessage = "This module is not supported!";
inline constexpr std::string_view kConnectFirstStatus = "Connect to T-4000 first";
inline constexpr std::string_view kSettingOkStatus = "Setting Ok";
inline constexpr std::string_view kPortChangedStatus = "Another port is chosen: connect again";
inline constexpr std::string_view kNothingToSaveMessage =
    "There is no configuration to save. Connect to a device or save an off-line setting first.";
inline constexpr std::string_view kClosingAfterOperationStatus =
    "Closing when the running device operation has ended...";

// One text per FunctionFlags bit, joined with "/" for the module kind text.
inline constexpr std::array<std::string_view, 8> kModuleKindNames = {"DI", "DO", "AI", "AO", "DIO", "Counter", "PWM", "--"};

// The device family the About window names.
inline constexpr std::string_view kFamilyName = "NTB-3x60";

// A text of the core as a QString.
inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace ntb::ui
