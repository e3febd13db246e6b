// The number conversions under comma-decimal locales, each in a child process
// started with that locale (tests/locale/locale_child.cpp holds the cases).
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

TEST(CommaDecimalLocale, ConversionsHoldInGermanAndFrench) {
  for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
    SCOPED_TRACE(locale);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", locale);
    env.insert("LANG", locale);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral(PALIX_AWB_LOCALE_CHILD), {});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.constData();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
  }
}
