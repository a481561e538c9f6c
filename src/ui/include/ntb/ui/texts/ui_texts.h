#pragma once
// Texts the windows show that the core does not already hold: the program's
// title, questions, captions shared by several windows.

#include <QCoreApplication>
#include <QString>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "ntb/util/translatable.h"

namespace ntb::ui {

// Title of the main message boxes and of the About window.
inline constexpr std::string_view kProgramTitle = "NTB-3x60 Configurator";
inline constexpr std::string_view kWarningTitle = QT_TRANSLATE_NOOP("ntb::ui", "Warning");

inline constexpr std::string_view kExitQueryTitle = QT_TRANSLATE_NOOP("ntb::ui", "Exit Query");
inline constexpr std::string_view kExitQuestion = QT_TRANSLATE_NOOP("ntb::ui", "Are you sure to exit this program?");
inline constexpr std::string_view kNotSupportedMessage = QT_TRANSLATE_NOOP("ntb::ui", "This module is not supported!");
inline constexpr std::string_view kConnectFirstStatus = QT_TRANSLATE_NOOP("ntb::ui", "Connect to T-4000 first");
inline constexpr std::string_view kSettingOkStatus = QT_TRANSLATE_NOOP("ntb::ui", "Setting Ok");
inline constexpr std::string_view kPortChangedStatus = QT_TRANSLATE_NOOP("ntb::ui", "Another port is chosen: connect again");
inline constexpr std::string_view kNothingToSaveMessage =
    QT_TRANSLATE_NOOP("ntb::ui", "There is no configuration to save. Connect to a device or save an off-line setting first.");
inline constexpr std::string_view kClosingAfterOperationStatus =
    QT_TRANSLATE_NOOP("ntb::ui", "Closing when the running device operation has ended...");
inline constexpr std::string_view kCancellingStatus = QT_TRANSLATE_NOOP("ntb::ui", "Cancelling the connect...");

// One text per FunctionFlags bit, joined with "/" for the module kind text.
inline constexpr std::array<std::string_view, 8> kModuleKindNames = {"DI", "DO", "AI", "AO", "DIO", "Counter", "PWM", "--"};

// The device family the About window names.
inline constexpr std::string_view kFamilyName = "NTB-3x60";

// A text of the core as a QString.
inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A text of the windows defined as a constant (marked with
// QT_TRANSLATE_NOOP("ntb::ui", ...) where it is defined), in the language of
// the catalogue the app loaded; the text itself without one.
inline QString UiText(std::string_view text) { return QCoreApplication::translate("ntb::ui", text.data()); }

// A text of the core (marked with NTB_TRANSLATABLE("ntb", ...) where it is
// defined) in the language of the catalogue the app loaded: the text itself,
// or a text the core filled with a number found by its pattern ("Writing block
// 3" by "Writing block %1"). Any other text, and every text while no catalogue
// is loaded, stays as it is.
QString CoreText(std::string_view text);

// A text the core put together from a marked pattern and its pieces, in the
// language of the catalogue the app loaded, each piece in it too; nothing when
// the catalogue has no translation of the pattern (the core's own text is
// shown then).
std::optional<QString> CoreText(const ComposedText& text);

}  // namespace ntb::ui
