/*
 * Shows a device's receive and transmit PDO settings in a read-only dialog: a tab strip over one
 * shared grid, with one row per PDO and thirteen columns running from the PDO number to the eight
 * mapping slots. The constructor fixes the column widths once from the texts of both directions,
 * so switching tabs never changes them. Fill then rewrites the rows and the grid height for the
 * chosen tab. Row texts come from RowTexts, and UsedCount limits how many PDOs of a direction
 * appear. A note built from IoMapNotes and an export button are added under the frame when
 * available. Columns are sized before LayOutTabbedGrid, and KeepRoomOfLargestTab fills every tab
 * before currentChanged is connected.
 */
#include "ntb/ui/viewers/pdo_viewer.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <string_view>

#include "ntb/util/text.h"
#include "ntb/ui/texts/ui_texts.h"
#include "ntb/ui/platform/window_placement.h"
#include "viewers/viewer_grid.h"

namespace ntb::ui {
namespace {

// QT_TRANSLATE_NOOP only marks the texts under the PdoViewer context; tr() in the constructor
// translates them. Their order is the column order that RowTexts and the width loop rely on.
constexpr std::array<std::string_view, 13> kColumnHeadings = {
    QT_TRANSLATE_NOOP("ntb::ui::PdoViewer", "PDO NO."),     QT_TRANSLATE_NOOP("ntb::ui::PdoViewer", "COB-ID (Hex)"),
    QT_TRANSLATE_NOOP("ntb::ui::PdoViewer", "Transmission Type"), QT_TRANSLATE_NOOP("ntb::ui::PdoViewer", "Inhibit Time"),
    QT_TRANSLATE_NOOP("ntb::ui::PdoViewer", "Event Timer"), QT_TRANSLATE_NOOP("ntb::ui::PdoViewer", "Mapping 0"),
    QT_TRANSLATE_NOOP("ntb::ui::PdoViewer", "Mapping 1"),   QT_TRANSLATE_NOOP("ntb::ui::PdoViewer", "Mapping 2"),
    QT_TRANSLATE_NOOP("ntb::ui::PdoViewer", "Mapping 3"),   QT_TRANSLATE_NOOP("ntb::ui::PdoViewer", "Mapping 4"),
    QT_TRANSLATE_NOOP("ntb::ui::PdoViewer", "Mapping 5"),   QT_TRANSLATE_NOOP("ntb::ui::PdoViewer", "Mapping 6"),
    QT_TRANSLATE_NOOP("ntb::ui::PdoViewer", "Mapping 7")};
// Columns 5 to 12 carry the headings "Mapping 0" to "Mapping 7"; RowTexts writes mapping slot k
// into column 5 + k.
constexpr int kFirstMappingColumn = 5;
// Fill treats tab 0 as Receive and every other non-negative tab as Transmit.
constexpr int kReceiveTab = 0;

// The 13 cell texts of PDO `index` (0-based) of a table.
std::array<QString, kColumnHeadings.size()> RowTexts(const PdoTables& tables, const PdoDefinition& pdo, int index) {
  std::array<QString, kColumnHeadings.size()> texts;
  // PDO numbers are shown 1-based: index 0 gives "1".
  texts[0] = QString::number(index + 1);
  texts[1] = ToQString(FormatCobIdHex(pdo));
  // An index outside the names table leaves the cell empty instead of reading past the table.
  if (pdo.transmissionTypeIndex < tables.transmissionTypeNames.size())
    texts[2] = ToQString(tables.transmissionTypeNames[pdo.transmissionTypeIndex]);
  texts[3] = ToQString(Dec(pdo.inhibitTime));
  texts[4] = ToQString(Dec(pdo.eventTimer));
  for (std::size_t k = 0; k < kMappingSlotsPerPdo; ++k)
    texts[kFirstMappingColumn + k] = ToQString(MappingCellText(pdo, k));
  return texts;
}

// A table holding more PDOs than kPdosPerDirection shows only the first kPdosPerDirection of them,
// both in the widths and in Fill.
int UsedCount(const PdoTables& tables, PdoDirection direction) {
  return std::min<int>(tables.count(direction), static_cast<int>(kPdosPerDirection));
}

}  // namespace

// Delegates with an empty IoMap and an empty std::function, so no export button is added.
PdoViewer::PdoViewer(const PdoTables& tables, QWidget* parent) : PdoViewer(tables, IoMap{}, {}, parent) {}

PdoViewer::PdoViewer(const PdoTables& tables, const IoMap& ioMap, std::function<void()> exportIoMap,
                     QWidget* parent)
    : QDialog(parent), tables_(tables) {
  setObjectName("ShowPDO");
  setWindowTitle(tr("PDO Setting Result"));
  setAttribute(Qt::WA_DeleteOnClose);

  auto* frame = new QGroupBox(tr("Setting Result"), this);
  frame->setObjectName("Frame6");
  tabs_ = new QTabBar(frame);
  tabs_->setObjectName("PDOParaTableTag");
  tabs_->setExpanding(false);
  // The "R" and "T" tab data tag the tabs; Fill itself decides by index, not by this data.
  tabs_->setTabData(tabs_->addTab(tr("Receive PDO")), QStringLiteral("R"));
  tabs_->setTabData(tabs_->addTab(tr("Transmit PDO")), QStringLiteral("T"));

  grid_ = NewReadOnlyGrid("PDOParaRecord", frame);
  grid_->setColumnCount(static_cast<int>(kColumnHeadings.size()));
  QStringList headings;
  // h.data() is passed as a C string, which works because every view points at a string literal
  // and so ends with a null character.
  for (std::string_view h : kColumnHeadings) headings << tr(h.data());
  grid_->setHorizontalHeaderLabels(headings);
  grid_->horizontalHeader()->setVisible(true);
  grid_->horizontalHeader()->setHighlightSections(false);

  // Headings break at their blanks ("Mapping" over "0"): a column is as
  // wide as the longest word of its heading or its widest text in either
  // direction needs; the COB-ID and transmission type columns a tenth wider.
  QHeaderView* header = grid_->horizontalHeader();
  header->setDefaultAlignment(Qt::Alignment::fromInt(Qt::AlignCenter | Qt::TextWordWrap));
  header->setTextElideMode(Qt::ElideNone);
  // The header height is fixed to what the style needs for a two-line section, measured on the
  // text "X\nX", so any heading wrapped at one blank fits and the height does not depend on the
  // translated headings.
  QStyleOptionHeader twoLines;
  twoLines.initFrom(header);
  twoLines.text = QStringLiteral("X\nX");
  header->setFixedHeight(
      header->style()->sizeFromContents(QStyle::CT_HeaderSection, &twoLines, QSize(), header).height());
  // Starts with the grid frame on both sides and adds each column; the sum becomes the grid's
  // fixed width and the note's maximum width.
  int tableWidth = 2 * grid_->frameWidth();
  for (int c = 0; c < grid_->columnCount(); ++c) {
    int width = 0;
    // Headings are measured word by word in bold because they wrap at blanks, so only the longest
    // word has to fit.
    for (const QString& word : headings[c].split(u' ', Qt::SkipEmptyParts))
      width = std::max(width, CellWidthFor(*grid_, word, true));
    // Both directions are measured so that the columns keep their widths when the tab changes.
    for (PdoDirection d : {PdoDirection::Receive, PdoDirection::Transmit}) {
      for (int i = 0; i < UsedCount(tables_, d); ++i)
        width = std::max(width, CellWidthFor(*grid_, RowTexts(tables_, tables_.pdos(d)[i], i)[c]));
    }
    // Adds a tenth, rounded up: a width of 95 gives (1045 + 9) / 10 = 105.
    if (c == 1 || c == 2) width = (width * 11 + 9) / 10;
    grid_->setColumnWidth(c, width);
    tableWidth += width;
  }
  // As wide as the columns; each tab sets the height to its own rows (Fill).
  grid_->setFixedWidth(tableWidth);
  // Scroll bars stay off because the width equals the columns exactly and Fill makes the height
  // hold every row.
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  LayOutTabbedGrid(*this, *frame, *tabs_, *grid_);
  // The layout that LayOutTabbedGrid puts on the frame's parent is recovered here, so the note and
  // the button go under the frame; when it is not a QVBoxLayout, both are skipped.
  auto* content = qobject_cast<QVBoxLayout*>(frame->parentWidget()->layout());
  if (const std::vector<std::string> notes = IoMapNotes(ioMap); !notes.empty() && content) {
    // What a master set up from the files would not receive or send.
    QString text = tr("Channels no enabled PDO carries:");
    for (const std::string& note : notes) text += QStringLiteral("\n\u2022 ") + ToQString(note);
    auto* label = new QLabel(text, frame->parentWidget());
    label->setObjectName("IoMapNotes");
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The note wraps within the table's width instead of widening the window.
    label->setMaximumWidth(tableWidth);
    content->addWidget(label);
  }
  if (exportIoMap && content) {
    auto* button = new QPushButton(tr("&Export I/O Map..."), frame->parentWidget());
    button->setObjectName("ExportIoMap");
    button->setToolTip(tr("Write every channel's object, PDO, COB-ID, byte and bit as CSV or as an HTML page"));
    // The lambda holds its own copy of the std::function, so it stays callable for as long as the
    // connection lives.
    connect(button, &QPushButton::clicked, this, [exportIoMap] { exportIoMap(); });
    content->addWidget(button, 0, Qt::AlignRight);
  }

  // The index is set before currentChanged is connected, so this call does not run Fill.
  // KeepRoomOfLargestTab then fills both tabs and leaves Receive shown.
  tabs_->setCurrentIndex(kReceiveTab);
  KeepRoomOfLargestTab(*frame, tabs_->count(), kReceiveTab, [this](int tab) { Fill(tab); });
  connect(tabs_, &QTabBar::currentChanged, this, &PdoViewer::Fill);
  adjustSize();
}

void PdoViewer::Fill(int tab) {
  // QTabBar reports -1 when it has no current tab; in that case nothing is changed.
  if (tab < 0) return;
  const PdoDirection direction = tab == kReceiveTab ? PdoDirection::Receive : PdoDirection::Transmit;
  // clearContents keeps the columns and header labels; setRowCount then trims or extends the rows.
  grid_->clearContents();
  const int count = UsedCount(tables_, direction);
  grid_->setRowCount(count);
  for (int i = 0; i < count; ++i) {
    const auto texts = RowTexts(tables_, tables_.pdos(direction)[i], i);
    for (int c = 0; c < static_cast<int>(texts.size()); ++c)
      SetCell(*grid_, i, c, texts[c], false, c == 0 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
  }
  grid_->setCurrentCell(-1, -1);
  // As high as this tab's PDOs (at most 16, all shown): no empty rows under
  // them; the window keeps the room of the larger tab.
  grid_->setFixedHeight(GridFrameHeight(*grid_) + std::max(1, count) * grid_->verticalHeader()->defaultSectionSize());
}

}  // namespace ntb::ui
