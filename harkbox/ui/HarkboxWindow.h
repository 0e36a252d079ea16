#pragma once
// The report listener's window: the last report received, field by field.

#include "harkbox/PacketListener.h"
#include "harkbox/ReportParser.h"

#include <QMainWindow>

#include <utility>
#include <vector>

class QLineEdit;

namespace zm {

class HarkboxWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit HarkboxWindow(int port = kReportPort, QWidget* parent = nullptr);

  // Starts the listener; its state shows in the status field.
  bool startListeningForPacket();
  void stopListeningForPacket();

  // Shows one received text and logs the fields it leaves on screen.
  void messsageReceived(const QString& text);

  const ReportFields& fields() const { return fields_; }
  PacketListener& listener() { return listener_; }

 private:
  void showFields();

  PacketListener listener_;
  ReportFields fields_;
  std::vector<std::pair<QLineEdit*, QString ReportFields::*>> edits_;
  QLineEdit* txEdit_ = nullptr;
};

}  // namespace zm
