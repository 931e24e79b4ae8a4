// Every control the live display and the later handlers address exists once, on its page, of the right kind,
// with its caption, list items and length limit.

#include "TInclinometerTarget.h"
#include "TPagesFixture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Each kind maps to one check in Mismatch. SpeedButton is a flat, text-only QToolButton. Panel is
// a QFrame that is not a QLabel. Picture is a QLabel with a pixmap. ItemRow is a plain QWidget
// holding four push buttons.
enum class Kind {
  Button,
  SpeedButton,
  Label,
  Edit,
  List,
  EditableList,
  Check,
  Group,
  Panel,
  Grid,
  Progress,
  Picture,
  Target,
  ItemRow
};

// `page` is the object name of the tab page that must hold the control. An empty `items` list
// skips the list check.
struct ControlCase {
  const char* page;
  const char* name;
  Kind kind;
  const char* text = nullptr;  // caption, title or label text; nullptr: not checked
  QStringList items = {};
  int maxLength = -1;  // -1: not checked
};

// The full set of form names. Each must exist once on its page, and no other control may carry a
// form name. Text "" still gets checked, and requires an empty label.
const ControlCase ExpectedControls[] = {
    {"TabRida", "GroupBox1", Kind::Group},
    {"TabRida", "lbTemp", Kind::Label},
    {"TabRida", "lbRawFreq", Kind::Label},
    {"TabRida", "sbLevelParrets", Kind::SpeedButton},
    {"TabRida", "Label11", Kind::Label, "Частота"},
    {"TabRida", "sbOutFreq", Kind::SpeedButton},
    {"TabRida", "pbTankLevel", Kind::Progress},
    {"TabRida", "lbLevelLLS", Kind::Label},
    {"TabRida", "lbStableLevel", Kind::Label, ""},
    {"TabRida", "lbStatusBoot", Kind::Label, "Датчик находится в загрузчике"},
    {"TabRida", "lbCPUUsage", Kind::Label},
    {"TabRida", "lbLenSensor", Kind::Label},
    {"TabRida", "lbPassword", Kind::Label, "Пароль на изменение настроек"},
    {"TabRida", "edPassBT", Kind::Edit},
    {"TabRida", "btGenPass", Kind::Button, "Ген."},
    {"TabRida", "Label22", Kind::Label, "Идентификатор"},
    {"TabRida", "edIDSmart", Kind::Edit},
    {"TabRida", "edNetAddr", Kind::Edit},
    {"TabRida", "lbBaudRateInterface", Kind::Label, "Скорость RS485"},
    {"TabRida", "cbBaudRateRS", Kind::List, nullptr, {"9600", "19200", "38400", "57600", "115200"}},
    {"TabRida", "edTimeAveraging", Kind::Edit},
    {"TabRida", "Label15", Kind::Label, "Макс. уровень"},
    {"TabRida", "edFullLevel", Kind::Edit},
    {"TabRida", "Label29", Kind::Label, "Мин. уровень"},
    {"TabRida", "edEmptyLevel", Kind::Edit},
    {"TabRida", "cbProtocolVersion", Kind::List, nullptr, {"LLS", "ModBus"}},
    {"TabRida", "cbFormatOut", Kind::List, nullptr, {"Условные единицы", "Объём в литрах", "Объём в %"}},
    {"TabRida", "Label16", Kind::Label, "Автовыдача данных"},
    {"TabRida", "cbAutoIssue", Kind::List, nullptr, {"Отключено", "HEX - режим", "ASCII - режим"}},
    {"TabRida", "Label36", Kind::Label, "Интервал выдачи (с)"},
    {"TabRida", "edIntervalAutoIssue", Kind::Edit},
    {"TabRida", "lbActivateBT", Kind::Label, "Активация Bluetooth"},
    {"TabRida", "cbActivateBT", Kind::Check},
    {"TabRida", "gbFreq", Kind::Group, "Частотный выход"},
    {"TabRida", "Label24", Kind::Label, "Тип сигнала"},
    {"TabRida", "cbTypeSignal", Kind::List, nullptr, {"Частота", "ШИМ", "Пер. счётчик", "Автотарировка"}},
    {"TabRida", "Label18", Kind::Label, "Частота при полном баке (Гц)"},
    {"TabRida", "edFreqOutFull", Kind::Edit},
    {"TabRida", "Label17", Kind::Label, "Частота при пустом баке (Гц)"},
    {"TabRida", "edFreqOutEmpty", Kind::Edit},
    {"TabRida", "gbAnalogOut", Kind::Group, "Аналоговый выход"},
    {"TabRida", "edFullTankAnalog", Kind::Edit},
    {"TabRida", "edEmptyTankAnalog", Kind::Edit},
    {"TabRida", "GroupBox4", Kind::Group, "Калибровка датчика"},
    {"TabRida", "edFullTank", Kind::Edit},
    {"TabRida", "btFullTankSave", Kind::Button, "<"},
    {"TabRida", "edEmptyTank", Kind::Edit},
    {"TabRida", "btEmptyTankSave", Kind::Button, "<"},
    {"TabRida", "btReadSettings", Kind::Button, "Считать настройки"},
    {"TabRida", "btWriteSettings", Kind::Button, "Записать настройки"},
    {"TabRida", "btSrvCommand", Kind::Button, "Удалённое конфигурирование"},
    {"TabRida", "btHistory", Kind::Button, "История..."},

    {"TabTare", "sgTareTable", Kind::Grid},
    {"TabTare", "btReadTare", Kind::Button},
    {"TabTare", "btWriteTare", Kind::Button},
    {"TabTare", "btSaveTareTableToFile", Kind::Button},
    {"TabTare", "btLoadTareTableFromFile", Kind::Button},
    {"TabTare", "btTareCertificate", Kind::Button, "Протокол..."},

    {"TabLog", "sgLogTable", Kind::Grid},
    {"TabLog", "btReadLog", Kind::Button},
    {"TabLog", "Button2", Kind::Button, "Очистить лог в датчике"},
    {"TabLog", "btExportLogCsv", Kind::Button, "Экспорт в CSV"},

    {"TabFW", "ButtonGroup1", Kind::ItemRow},
    {"TabFW", "panelFWUpdate", Kind::Panel},
    {"TabFW", "edFileFW", Kind::EditableList},
    {"TabFW", "btFWOpen", Kind::Button, "..."},
    {"TabFW", "lbVerFW", Kind::Label, "Неизвестна"},
    {"TabFW", "lbDateCreateFW", Kind::Label, "Неизвестна"},
    {"TabFW", "btStartUpdateFW", Kind::Button, "Обновить"},
    {"TabFW", "ProgressBar1", Kind::Progress},
    {"TabFW", "panelResetPassword", Kind::Panel},
    {"TabFW", "edDutHash", Kind::Edit},
    {"TabFW", "btGetHash", Kind::Button, "Получить HASH"},
    {"TabFW", "edResetHash", Kind::Edit, nullptr, {}, 32},
    {"TabFW", "btResetPass", Kind::Button, "Сбросить пароль"},
    {"TabFW", "panelIncCalibrate", Kind::Panel},
    {"TabFW", "imAngle", Kind::Target},
    {"TabFW", "lbRoll", Kind::Label, "Крен = 0"},
    {"TabFW", "lbTangage", Kind::Label, "Тангаж = 0"},
    {"TabFW", "lbHint", Kind::Label},
    {"TabFW", "btCalibr", Kind::Button},
    {"TabFW", "panelBTSettings", Kind::Panel},
    {"TabFW", "gbSecurityMonitor", Kind::Group, "Безопасность"},
    {"TabFW", "cbPinAdvertaising", Kind::Check, "Активация PIN-кода"},
    {"TabFW", "Label32", Kind::Label, "PIN-код"},
    {"TabFW", "edPinAdvertaising", Kind::Edit, nullptr, {}, 4},
    {"TabFW", "cbOldFormatEnable", Kind::Check, "Старый формат данных"},
    {"TabFW", "btSetPinAdvertaising", Kind::Button, "Записать в датчик"},

    {"TabAutoTare", "GroupBox3", Kind::Group},
    {"TabAutoTare", "Label26", Kind::Label, "Ёмкость бака(л):"},
    {"TabAutoTare", "edVolumeTank", Kind::Edit, nullptr, {}, 6},
    {"TabAutoTare", "Label27", Kind::Label, "Количество точек:"},
    {"TabAutoTare", "edColPoint", Kind::Edit, nullptr, {}, 3},
    {"TabAutoTare", "GroupBox2", Kind::Group},
    {"TabAutoTare", "Label25", Kind::Label, "Объём ёмкости(л):"},
    {"TabAutoTare", "edVolumeBarrel", Kind::Edit, nullptr, {}, 6},
    {"TabAutoTare", "imPumpOn", Kind::Picture},
    {"TabAutoTare", "imPumpOff", Kind::Picture},
    {"TabAutoTare", "lbStatePump", Kind::Label},
    {"TabAutoTare", "Label30", Kind::Label, "Таргет-литраж: "},
    {"TabAutoTare", "lbTargetLitr", Kind::Label},
    {"TabAutoTare", "Label31", Kind::Label, "Производительность: "},
    {"TabAutoTare", "lbPerfomance", Kind::Label},
    {"TabAutoTare", "sgAutoTareTable", Kind::Grid},
    {"TabAutoTare", "btTare", Kind::Button},
    {"TabAutoTare", "btTarePause", Kind::Button},
    {"TabAutoTare", "btSaveTare", Kind::Button, "Сохранить тарировку"},
    {"TabAutoTare", "btMoveTableToTareTable", Kind::Button, "< Перенести в тарировку"},
};

// The kind and, where the case names one, the text of a control; empty when all match.
QString Mismatch(QWidget* control, const ControlCase& expected) {
  // Kinds that read no text leave this empty, so a case that names text for them compares it with
  // "".
  QString text;
  switch (expected.kind) {
    case Kind::Button: {
      auto* button = qobject_cast<QPushButton*>(control);
      if (!button) return "not a push button";
      text = button->text();
      break;
    }
    case Kind::SpeedButton: {
      auto* button = qobject_cast<QToolButton*>(control);
      // A plain QToolButton fails the check: it must be auto-raised and text-only.
      if (!button || !button->autoRaise() || button->toolButtonStyle() != Qt::ToolButtonTextOnly)
        return "not a flat text-only tool button";
      break;
    }
    case Kind::Label:
      if (!qobject_cast<QLabel*>(control)) return "not a label";
      text = static_cast<QLabel*>(control)->text();
      break;
    case Kind::Edit: {
      auto* edit = qobject_cast<QLineEdit*>(control);
      if (!edit) return "not a line edit";
      // A limit of −1 skips the length check. For example, edResetHash must allow exactly 32
      // characters.
      if (expected.maxLength >= 0 && edit->maxLength() != expected.maxLength)
        return QString("MaxLength %1").arg(edit->maxLength());
      break;
    }
    case Kind::List:
    case Kind::EditableList: {
      auto* list = qobject_cast<QComboBox*>(control);
      if (!list) return "not a combo box";
      // A List must be non-editable and an EditableList editable; edFileFW is the only
      // EditableList.
      if (list->isEditable() != (expected.kind == Kind::EditableList)) return "wrong editability";
      QStringList items;
      for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
      // Items are compared in order, and only when the case gives them.
      if (!expected.items.isEmpty() && items != expected.items) return "items " + items.join('|');
      break;
    }
    case Kind::Check:
      if (!qobject_cast<QCheckBox*>(control)) return "not a check box";
      text = static_cast<QCheckBox*>(control)->text();
      break;
    case Kind::Group:
      if (!qobject_cast<QGroupBox*>(control)) return "not a group box";
      text = static_cast<QGroupBox*>(control)->title();
      break;
    case Kind::Panel:
      // QLabel inherits QFrame, so it is excluded explicitly.
      if (!qobject_cast<QFrame*>(control) || qobject_cast<QLabel*>(control)) return "not a panel";
      break;
    case Kind::Grid:
      if (!qobject_cast<QTableWidget*>(control)) return "not a grid";
      break;
    case Kind::Progress:
      if (!qobject_cast<QProgressBar*>(control)) return "not a progress bar";
      break;
    case Kind::Picture:
      // A label counts as a picture only when it holds a non-null pixmap.
      if (!qobject_cast<QLabel*>(control) || static_cast<QLabel*>(control)->pixmap().isNull()) return "not a picture";
      break;
    case Kind::Target:
      if (!qobject_cast<TInclinometerTarget*>(control)) return "not the inclinometer target";
      break;
    case Kind::ItemRow:
      // Exact metaObject equality rejects any QWidget subclass.
      if (control->metaObject() != &QWidget::staticMetaObject) return "not a plain widget";
      // findChildren counts push buttons at every depth, not only direct children.
      if (control->findChildren<QPushButton*>().size() != 4) return "not four items";
      break;
  }
  // Expected texts are UTF-8 literals. A mismatch returns the actual text in quotes.
  if (expected.text && text != QString::fromUtf8(expected.text)) return "text \"" + text + "\"";
  return {};
}

}  // namespace

using PageControls = TPagesFixture;

TEST_F(PageControls, everyFormNameExistsOnceOnItsPageWithItsKindAndCaption) {
  for (const ControlCase& expected : ExpectedControls) {
    SCOPED_TRACE(expected.name);
    QList<QWidget*> found;
    // Searches every page, at any depth, by object name.
    for (QWidget* page : Pages()) found += page->findChildren<QWidget*>(expected.name);
    ASSERT_EQ(found.size(), 1);
    QWidget* control = found.front();
    QWidget* page = control->parentWidget();
    while (page && !Pages().contains(page)) page = page->parentWidget();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), expected.page);
    // Each control must also carry its form name as its accessible description.
    EXPECT_EQ(control->accessibleDescription(), expected.name);
    // Compared with an empty string, so a failure prints the mismatch reason.
    EXPECT_EQ(Mismatch(control, expected), QString());
  }
}

TEST_F(PageControls, noControlCarriesAFormNameOutsideTheList) {
  QSet<QString> listed;
  for (const ControlCase& expected : ExpectedControls) listed.insert(expected.name);
  // Any control that NamedControls() returns must be in the list.
  for (QWidget* control : NamedControls())
    EXPECT_TRUE(listed.contains(control->objectName())) << control->objectName().toStdString();
}

TEST_F(PageControls, pagesCarryTheirNamesAndTabCaptions) {
  const char* names[] = {"TabRida", "TabTare", "TabLog", "TabFW", "TabAutoTare"};
  const char* captions[] = {"Конфигурация", "Тарировка", "Логирование", "Сервис", "Автотарировка"};
  // Pairs the names and captions with the tabs by index.
  for (int i = 0; i < tabs.count(); ++i) {
    EXPECT_EQ(tabs.widget(i)->objectName(), names[i]);
    EXPECT_EQ(tabs.tabText(i), QString::fromUtf8(captions[i]));
  }
}

TEST_F(PageControls, everyFieldIsNamedByItsCaptionForScreenReaders) {
  for (QWidget* control : NamedControls()) {
    if (!qobject_cast<QLineEdit*>(control) && !qobject_cast<QComboBox*>(control)) continue;
    // A field counts as captioned when it has an accessible name or a label in its window names it
    // as buddy.
    bool hasCaption = !control->accessibleName().isEmpty();
    for (QLabel* label : control->window()->findChildren<QLabel*>())
      hasCaption = hasCaption || label->buddy() == control;
    EXPECT_TRUE(hasCaption) << control->objectName().toStdString();
  }
}

TEST_F(PageControls, firmwareFileBoxKeepsAHistoryWithAWideDropDown) {
  EXPECT_TRUE(Controls(*service).edFileFW->isEditable());
  // With NoInsert, typing into the box does not add an entry by itself.
  EXPECT_EQ(Controls(*service).edFileFW->insertPolicy(), QComboBox::NoInsert);
  // The drop-down must be at least 500 px wide.
  EXPECT_GE(Controls(*service).edFileFW->view()->minimumWidth(), 500);
}
