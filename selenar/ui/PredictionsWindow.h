#pragma once
// The moon predictions window: start time (UTC), time base and step of the file, Calculate and Stop.

#include <QWidget>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zm {

class PredictionsWindow : public QWidget {
  Q_OBJECT
 public:
  explicit PredictionsWindow(QWidget* parent = nullptr);

  QDateTimeEdit* predictWin_date = nullptr;
  QLabel* predictWin_satellite = nullptr;
  QComboBox* timeBasePopup = nullptr;
  QLineEdit* timeIntervalTextField = nullptr;
  QPushButton* pWin_calculateButton = nullptr;
  QPushButton* stopButton = nullptr;
};

}  // namespace zm
