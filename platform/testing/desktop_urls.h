#pragma once
// The files that the code under test hands to the desktop to open
// (QDesktopServices::openUrl, as help does), caught while it lives instead
// of opened.
#include <QList>
#include <QObject>
#include <QUrl>

namespace platform::testing {

class CaughtDesktopUrls : public QObject {
  Q_OBJECT
 public:
  CaughtDesktopUrls();
  ~CaughtDesktopUrls() override;
  CaughtDesktopUrls(const CaughtDesktopUrls&) = delete;
  CaughtDesktopUrls& operator=(const CaughtDesktopUrls&) = delete;

  // Oldest first.
  const QList<QUrl>& urls() const { return urls_; }

 public slots:
  void open(const QUrl& url);

 private:
  QList<QUrl> urls_;
};

}  // namespace platform::testing
