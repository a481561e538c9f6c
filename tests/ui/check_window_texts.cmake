# Fails when a source of the windows gives a control a text the user sees
# without tr() (or QT_TR_NOOP / QT_TRANSLATE_NOOP where the text is defined
# apart from its use): a string literal, or QStringLiteral, right where a
# caption, title, tool tip, menu item, status text, accessible name or file
# dialog text is set, or in a table of captions.
#   cmake -DSOURCE_DIR=... -P check_window_texts.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/ui/*.cpp ${SOURCE_DIR}/src/ui/*.h)
file(GLOB app_sources ${SOURCE_DIR}/src/app/*.cpp ${SOURCE_DIR}/src/app/*.h)
list(APPEND sources ${app_sources})
set(literal "(QStringLiteral\\(|QString\\()?\"")
set(rules
  # Setters of texts the user sees.
  "(setWindowTitle|setToolTip|setStatusTip|setWhatsThis|setText|setPlaceholderText|setAccessibleName|setAccessibleDescription|setTitle|setLabelText|setTabText|setHeaderLabels|setHorizontalHeaderLabels|setWindowIconText|showMessage|addMenu|addAction|addTab|insertTab|addButton|addItem)\\(${literal}"
  # Controls made with their caption.
  "(new|:) (QLabel|QPushButton|QToolButton|QGroupBox|QCheckBox|QRadioButton|QAction|QMenu)\\(${literal}"
  # Message boxes and file dialogs: the title and texts after the parent.
  "(getOpenFileName|getSaveFileName|getExistingDirectory|information|warning|critical|question|Show|Ask)\\([^\"()]*, *${literal}"
  # Tables of captions made into controls.
  "std::(array|pair)<[^=]*const char\\*[^=]*= *{+ *\"")
# Texts that are no words of a language: formats ("&%1 %2") and the
# placeholder name a slot label has before its module is known.
set(kept "Label1")
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines)
  file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    foreach(rule IN LISTS rules)
      if(line MATCHES "${rule}")
        string(REGEX MATCH "${rule}" matched "${line}")
        string(FIND "${line}" "${matched}" start)
        string(LENGTH "${matched}" length)
        math(EXPR start "${start} + ${length}")
        string(SUBSTRING "${line}" ${start} -1 rest)
        string(REGEX MATCH "^[^\"]*" text "${rest}")
        if(NOT text MATCHES "[A-Za-z][A-Za-z]" OR text IN_LIST kept)
          break()
        endif()
        string(STRIP "${line}" line)
        string(APPEND found "  ${shown}:${number}: ${line}\n")
        break()
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Texts shown to the user outside tr() (wrap them, then build the target ntbconfig_lupdate):\n"
                      "${found}")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources of the windows checked")
