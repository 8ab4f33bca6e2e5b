/*
 * Declares the setup page widget: a navigator and editors for the settings record spread over
 * tabs, clean-up commands, and three radio groups whose click handlers each receive an item index.
 * Each private build method returns one assembled tab or group box, and runCleanUp acts on a group
 * number together with an item index.
 */
#pragma once

#include <QWidget>

class CleanUp;
class CollapsibleSplitter;
class DataModule;
class FieldBinding;
class NavigatorBar;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class SqlStatement;
struct AppContext;

// The setup page: the settings record's navigator, its editors on four tabs, and the clean-up
// commands on the fifth.
class SetupPage : public QWidget
{
    Q_OBJECT

public:
    SetupPage(DataModule* data, AppContext* context, QWidget* parent = nullptr);
    ~SetupPage() override;

    // Public widget pointers start as nullptr; anything that reads them before they are assigned
    // gets null.
    NavigatorBar* cxDBNavigator1 = nullptr;
    CollapsibleSplitter* cxSplitter5 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QLineEdit* fontName = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QSpinBox* tableWidth = nullptr;
    QGroupBox* cxRadioGroup1 = nullptr;
    QGroupBox* cxRadioGroup2 = nullptr;
    QGroupBox* cxRadioGroup3 = nullptr;
    SqlStatement* MSSQL1 = nullptr;
    QComboBox* cbCsvTabelle = nullptr;   // the table "Aus CSV importieren…" fills
    QToolButton* btnCsvImport = nullptr; // shows actCsvImport

    void SpeedButton2Click();
    void cxRadioGroup1Click(int index);
    void cxRadioGroup2Click(int index);
    void cxRadioGroup3Click(int index);

private:
    QWidget* buildHtmlTab();
    QWidget* buildCaptionTab(const char* name, const QList<std::pair<const char*, const char*>>& fields);
    QWidget* buildCleanUpTab();
    QWidget* buildCsvTab();
    QGroupBox* radioGroup(const char* name, const char* caption, const QStringList& items, const QStringList& labels,
                          int group, QWidget* parent);
    void runCleanUp(int group, int index);

    DataModule* m_data;
    AppContext* m_context;
    FieldBinding* m_binding;
    CleanUp* m_cleanUp;
    // Remembered font family and size; until changed they hold MS Sans Serif and 8.
    QString m_lastFontFamily = QStringLiteral("MS Sans Serif");
    int m_lastFontSize = 8;
};
