// Window tests run in one QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
#ifdef _WIN32
  // Under Wine the process has been seen to hang now and then after the last
  // result was printed, while tearing down; the results are final, so the
  // process ends here (the programs' own exits are tested under Wine apart).
  std::fflush(nullptr);
  std::_Exit(result);
#else
  return result;
#endif
}
