#include "AccessibilitaQt.h"

#include <QAccessible>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QValidator>

#include "QtFormStampa.h"

namespace velmarin {

namespace {

// A line edit as Qt describes it to screen readers, but for its text attributes. Qt 6.4 reports
// the attributes at each offset as a run of length zero, and Orca 43 (both as in Debian 12) joins
// those runs into one that stops a character short, so the last character of every value went
// unspoken ("29" heard as "2"). A line edit has one style throughout: one run over the whole
// text. Needed as long as Qt's own line edit interface reports empty runs.
class CasellaAccessibile : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit CasellaAccessibile(QLineEdit* casella)
        : QAccessibleWidget(casella, QAccessible::EditableText) {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override {
        QString s;
        if (t == QAccessible::Value && casella()->echoMode() != QLineEdit::NoEcho)
            s = leggibile() ? casella()->text()
                            : QString(casella()->text().size(), QLatin1Char('*'));
        if (s.isEmpty()) s = QAccessibleWidget::text(t);
        if (s.isEmpty() && t == QAccessible::Description) s = casella()->placeholderText();
        return s;
    }

    void setText(QAccessible::Text t, const QString& testo) override {
        if (t != QAccessible::Value) return QAccessibleWidget::setText(t, testo);
        QString nuovo = testo;
        int posizione = 0;
        if (casella()->validator() &&
            casella()->validator()->validate(nuovo, posizione) != QValidator::Acceptable)
            return;
        casella()->setText(nuovo);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (casella()->isReadOnly())
            s.readOnly = true;
        else
            s.editable = true;
        s.passwordEdit = casella()->echoMode() != QLineEdit::Normal;
        s.selectableText = true;
        return s;
    }

    // QAccessibleTextInterface
    QString attributes(int offset, int* inizio, int* fine) const override {
        const int n = characterCount();
        *inizio = offset >= 0 && offset < n ? 0 : offset;
        *fine = offset >= 0 && offset < n ? n : offset;
        return {};
    }
    void selection(int indice, int* inizio, int* fine) const override {
        *inizio = *fine = 0;
        if (indice != 0 || !casella()->hasSelectedText()) return;
        *inizio = casella()->selectionStart();
        *fine = casella()->selectionEnd();
    }
    int selectionCount() const override { return casella()->hasSelectedText() ? 1 : 0; }
    void addSelection(int inizio, int fine) override { setSelection(0, inizio, fine); }
    void removeSelection(int indice) override {
        if (indice == 0) casella()->deselect();
    }
    void setSelection(int indice, int inizio, int fine) override {
        if (indice == 0) casella()->setSelection(inizio, fine - inizio);
    }
    int cursorPosition() const override { return casella()->cursorPosition(); }
    void setCursorPosition(int posizione) override { casella()->setCursorPosition(posizione); }
    QString text(int inizio, int fine) const override {
        if (inizio > fine || !leggibile()) return {};
        return casella()->text().mid(inizio, fine - inizio);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType confine, int* inizio,
                             int* fine) const override {
        if (!leggibile()) return nessunTesto(inizio, fine);
        return QAccessibleTextInterface::textBeforeOffset(cursoreSeChiesto(offset), confine,
                                                          inizio, fine);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType confine, int* inizio,
                            int* fine) const override {
        if (!leggibile()) return nessunTesto(inizio, fine);
        return QAccessibleTextInterface::textAfterOffset(cursoreSeChiesto(offset), confine,
                                                         inizio, fine);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType confine, int* inizio,
                         int* fine) const override {
        if (!leggibile()) return nessunTesto(inizio, fine);
        return QAccessibleTextInterface::textAtOffset(cursoreSeChiesto(offset), confine, inizio,
                                                      fine);
    }
    int characterCount() const override { return static_cast<int>(casella()->text().size()); }
    QRect characterRect(int offset) const override {
        const QString carattere = text(offset, offset + 1);
        if (carattere.isEmpty()) return {};
        QLineEdit* e = casella();
        const QFontMetrics fm(e->font());
        // The cursor's rectangle places the text however far the box has scrolled it.
        const QRect cursore = e->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QString tutto = e->text();
        const int x = cursore.x() + fm.horizontalAdvance(tutto.left(offset)) -
                      fm.horizontalAdvance(tutto.left(e->cursorPosition()));
        return QRect(e->mapToGlobal(QPoint(x, cursore.y())),
                     QSize(fm.horizontalAdvance(carattere), fm.height()));
    }
    int offsetAtPoint(const QPoint& punto) const override {
        return casella()->cursorPositionAt(casella()->mapFromGlobal(punto));
    }
    void scrollToSubstring(int inizio, int fine) override {
        casella()->setCursorPosition(fine);
        casella()->setCursorPosition(inizio);
    }

    // QAccessibleEditableTextInterface
    void deleteText(int inizio, int fine) override {
        casella()->setText(casella()->text().remove(inizio, fine - inizio));
    }
    void insertText(int offset, const QString& testo) override {
        casella()->setText(casella()->text().insert(offset, testo));
    }
    void replaceText(int inizio, int fine, const QString& testo) override {
        casella()->setText(casella()->text().replace(inizio, fine - inizio, testo));
    }

private:
    QLineEdit* casella() const { return static_cast<QLineEdit*>(widget()); }
    // Hidden or masked text is never handed out.
    bool leggibile() const { return casella()->echoMode() == QLineEdit::Normal; }
    int cursoreSeChiesto(int offset) const { return offset == -2 ? cursorPosition() : offset; }
    static QString nessunTesto(int* inizio, int* fine) {
        *inizio = *fine = -1;
        return {};
    }
};

// The list of braille tables as Qt describes a combo box, and its item shown as its text too.
// Qt 6.4 gives a non-editable combo box neither a text nor a selection, and Orca 43 takes the
// value it speaks after the box's label from one of those: it said "Braille casella combinata"
// and no table.
class ElencoAccessibile : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ElencoAccessibile(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // As Qt's own combo box: named after its item (the label relation names the box), its open
    // list its one child.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name || t == QAccessible::Value) return combo()->currentText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int indice) const override {
        return indice == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* figlio) const override {
        return figlio && figlio->object() == combo()->view() ? 0 : -1;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = combo()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& azione) override {
        if (azione == showMenuAction() || azione == pressAction())
            combo()->showPopup();
        else
            QAccessibleWidget::doAction(azione);
    }

    // QAccessibleTextInterface, read only: the item shown.
    QString text(int inizio, int fine) const override {
        if (inizio > fine) return {};
        return combo()->currentText().mid(inizio, fine - inizio);
    }
    int characterCount() const override { return static_cast<int>(combo()->currentText().size()); }
    QString attributes(int offset, int* inizio, int* fine) const override {
        const int n = characterCount();
        *inizio = offset >= 0 && offset < n ? 0 : offset;
        *fine = offset >= 0 && offset < n ? n : offset;
        return {};
    }
    void selection(int, int* inizio, int* fine) const override { *inizio = *fine = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* fabbrica(const QString& classe, QObject* oggetto) {
    if (!oggetto || !oggetto->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(oggetto);
    // A dialog only for the default button it gives: to the user it is the application's window.
    // The role alone changes; Qt gives a dialog nothing else of its own.
    if (classe == QLatin1String(QtFormStampa::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (classe == QLatin1String(ElencoTabelleBraille::staticMetaObject.className()))
        return new ElencoAccessibile(static_cast<QComboBox*>(widget));
    // A spin box's inner line edit is described by its spin box, as Qt does.
    if (classe == QLatin1String("QLineEdit") &&
        widget->objectName() != QLatin1String("qt_spinbox_lineedit"))
        return new CasellaAccessibile(static_cast<QLineEdit*>(widget));
    return nullptr;
}

}  // namespace

void annunciaVoceElenco(QComboBox* combo) {
    if (!QAccessible::isActive() || combo->currentIndex() < 0) return;
    QAccessibleInterface* elenco = QAccessible::queryAccessibleInterface(combo->view());
    QAccessibleTableInterface* tabella = elenco ? elenco->tableInterface() : nullptr;
    QAccessibleInterface* voce =
        tabella ? tabella->cellAt(combo->currentIndex(), combo->modelColumn()) : nullptr;
    if (!voce) return;
    QAccessibleEvent evento(voce, QAccessible::Focus);
    QAccessible::updateAccessibility(&evento);
}

void installaAccessibilitaQt() {
    static const bool installata = [] {
        QAccessible::installFactory(&fabbrica);
        return true;
    }();
    (void)installata;
}

}  // namespace velmarin
