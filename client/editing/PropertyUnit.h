#pragma once

#include "CommonPrptyFrmUnit.h"
#include "TPropertyPlan.h"

#include <QIcon>
#include <QLineEdit>
#include <QList>
#include <QStringList>

class QGroupBox;
class QKeyEvent;
class QLabel;
class TRecordEditor;

// An edit with its label on the left, the label following the edit.
class TLabeledEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TLabeledEdit(QWidget* parent);
    void setVisible(bool visible) override;
    // Puts the label to the left of the edit, vertically centred.
    void PlaceLabel();

    QLabel* EditLabel;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// The property window ("属性"): one record of a catalogued table, an edit
// per listed field and the companions its roles call for. Built when first
// shown, from the record editor's selection context; OK saves through it.
class TPropertyForm : public TCommonPrptyForm {
    Q_OBJECT
public:
    static constexpr int DesignWidth = ClientWidth;

    explicit TPropertyForm(TRecordEditor& editor, QWidget* parent = nullptr);
    ~TPropertyForm() override;

    void FormCreate();
    // Builds the editors.
    void FormShow();
    void FormDestroy();
    // Enter moves the focus on as Tab does; true when the key was taken.
    bool FormShortCut(QKeyEvent* key);
    void ButtonOKClick();

    // The edit "LE" + i of a field, and any control of the group box, by name.
    TLabeledEdit* Edit(const QString& name) const;
    QWidget* Control(const QString& name) const;

    QStringList FieldEditors;
    QString TreeNameEditor;

    QWidget* PanelTop;
    QLabel* Label1;
    QGroupBox* GroupBox;
    QLabel* Image;
    QList<QIcon> AppImageList;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createCompanion(const TCompanion& companion, TLabeledEdit* edit);

    TRecordEditor& editor_;
    QLabel* headerPicture_;
    bool built_ = false;
};
