#include "AccessibilitaQt.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QTextDocument>
#include <QValidator>

#include "DescrizioneFinestra.h"
#include "QtFormStampa.h"

namespace velmarin {

namespace {

// "Alt+" and the access key of the label whose buddy `w` is, which may be hidden; empty when
// there is none.
QString tastoDellEtichetta(QWidget* w) {
    if (!w->parentWidget()) return {};
    for (QLabel* l : w->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (l->buddy() == w)
            if (const char t = tastoAccesso(l->text().toStdString()))
                return QStringLiteral("Alt+") + QChar(t);
    return {};
}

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
        // The key of the box's label, its letter in upper case as on the buttons; the line edit of
        // a combo box tells the combo box's.
        if (t == QAccessible::Accelerator) {
            auto* combo = qobject_cast<QComboBox*>(casella()->parentWidget());
            QWidget* nominato = combo ? static_cast<QWidget*>(combo) : casella();
            if (const QString tasto = tastoDellEtichetta(nominato); !tasto.isEmpty())
                return tasto;
        }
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

// A read-only text interface over the whole of contenuto(): no selection, the caret at the start.
class TestoSoloLettura : public QAccessibleTextInterface {
public:
    QString text(int inizio, int fine) const override {
        if (inizio > fine) return {};
        return contenuto().mid(inizio, fine - inizio);
    }
    int characterCount() const override { return static_cast<int>(contenuto().size()); }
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

protected:
    virtual QString contenuto() const = 0;
};

// The two lists as Qt describes a combo box, but for what screen readers missed:
// - the access key of the label the box is the buddy of (hidden, for the printer box), which Qt's
//   own interface gives as "Down" for any combo box; screen readers ask the box itself, whose
//   line edit never takes the focus;
// - for the list of braille tables, which is not editable, its item shown as its text too: Qt 6.4
//   gives such a box neither a text nor a selection, and Orca 43 takes the value it speaks after
//   the box's label from one of those (it said "Braille casella combinata" and no table).
// As Qt does on Linux, a box is named after what it shows; the label relation names the box.
class ElencoAccessibile : public QAccessibleWidget, public TestoSoloLettura {
public:
    explicit ElencoAccessibile(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface && !combo()->isEditable())
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Accelerator) return tastoDellEtichetta(combo());
        if (t == QAccessible::Name || t == QAccessible::Value) return contenuto();
        return QAccessibleWidget::text(t);
    }
    // The open list, and the line edit of an editable box.
    int childCount() const override { return combo()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int indice) const override {
        if (indice == 0) return QAccessible::queryAccessibleInterface(combo()->view());
        if (indice == 1 && combo()->isEditable())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* figlio) const override {
        if (!figlio) return -1;
        if (figlio->object() == combo()->view()) return 0;
        if (combo()->isEditable() && figlio->object() == combo()->lineEdit()) return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QLineEdit* e = combo()->lineEdit();
        if (e && QRect(e->mapToGlobal(QPoint(0, 0)), e->size()).contains(x, y)) return child(1);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        return combo()->isEditable() ? child(1) : nullptr;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = combo()->view()->isVisible();
        if (!combo()->isEditable()) s.collapsed = !s.expanded;
        return s;
    }

    // Both actions open the list (an editable box's close it when open). No key of their own, so
    // that a screen reader is told the box's access key (the Accelerator text).
    QStringList actionNames() const override {
        if (combo()->isEditable()) return {showMenuAction(), pressAction()};
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& azione) override {
        if (azione != showMenuAction() && azione != pressAction())
            return QAccessibleWidget::doAction(azione);
        if (combo()->isEditable() && combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The text, read only, of a box that is not editable: the item shown.
    QString contenuto() const override {
        return combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText();
    }
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

// The text of a box, focused, as a read-only text that holds the text and has no name. Orca 43
// shows a focused text's line on its braille line, the display opened where the caret is, and
// speaks it once, as the box opens. The whole text is one line, its line breaks kept (Orca joins
// them on the line), with the caret at its start, so that the display opens at the text's start.
// A name would be shown before the caret (the display opened on the text's end) and spoken beside
// the line; a label would be spoken twice, once among the box's unlabelled texts and once as the
// focus.
//
// A text told anew (nuovoTestoInEvidenza) is news of a new value: Qt 6.4 tells a new name without
// the name itself, and Orca 43 drops it, but for the focused object's new value it speaks the
// object and shows it anew on the braille display. The new text is handed out once the value has
// been asked for: Orca reads the text late, when it gets to the news, and a focus it handled in
// between would otherwise have read and spoken the new text already, and the news spoken it again.
class TestoBoxAccessibile : public QAccessibleWidget,
                            public TestoSoloLettura,
                            public QAccessibleValueInterface {
public:
    explicit TestoBoxAccessibile(QLabel* testo)
        : QAccessibleWidget(testo, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        // A value for a text that is told anew (from before the box is shown), none for the others.
        if (t == QAccessible::ValueInterface && widget()->property(kVolteDetto).isValid())
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return {};
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    // The text interface's line: the whole text, as handed out.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType confine, int* inizio,
                             int* fine) const override {
        if (confine != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textBeforeOffset(offset, confine, inizio, fine);
        *inizio = *fine = -1;
        return {};
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType confine, int* inizio,
                            int* fine) const override {
        if (confine != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textAfterOffset(offset, confine, inizio, fine);
        *inizio = *fine = -1;
        return {};
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType confine, int* inizio,
                         int* fine) const override {
        if (confine != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textAtOffset(offset, confine, inizio, fine);
        *inizio = 0;
        *fine = characterCount();
        return contenuto();
    }

    QString contenuto() const override { return consegnato(widget()); }

    // QAccessibleValueInterface, read only: how many texts were told anew, below zero, never the
    // value of a bar that Orca last heard of, which it compares with before it tells a change.
    QVariant currentValue() const override {
        QWidget* w = widget();
        w->setProperty(kConsegnato, detto(w));
        w->setProperty(kVolteConsegnato, w->property(kVolteDetto));
        return -w->property(kVolteDetto).toInt();
    }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 0; }
    QVariant minimumValue() const override { return QVariant(); }
    QVariant minimumStepSize() const override { return 1; }

    static constexpr const char* kVolteDetto = "velmarinVolteDetto";
    static constexpr const char* kConsegnato = "velmarinConsegnato";
    static constexpr const char* kVolteConsegnato = "velmarinVolteConsegnato";

    // The text told last: a box whose text changes often holds it in its accessible name (and Qt
    // then tells nothing of each change of the label's text); otherwise the label's text.
    static QString detto(const QWidget* w) {
        return w->accessibleName().isEmpty() ? static_cast<const QLabel*>(w)->text()
                                             : w->accessibleName();
    }
    // The text handed out to screen readers.
    static QString consegnato(const QWidget* w) {
        const QVariant c = w->property(kConsegnato);
        return c.isValid() ? c.toString() : detto(w);
    }
};

constexpr const char* kTestoInEvidenza = "velmarinTestoInEvidenza";

// A focusable label keeps its text in a text control of its own, which tells screen readers of
// every change of the text, and of its layout, as a text removed and inserted: each new text of
// the progress box, and each box again and again while it opens, the last times after the box has
// the focus, where Orca 43 then took the focus without telling it, and said nothing of the focus
// that followed. The box's text tells screen readers of itself (nuovoTestoInEvidenza).
void staccaNotizieDelControllo(QLabel* testo) {
    for (QTextDocument* documento : testo->findChildren<QTextDocument*>())
        QObject::disconnect(documento, QMetaMethod::fromSignal(&QTextDocument::contentsChange),
                            documento->parent(), QMetaMethod());
}

QAccessibleInterface* fabbrica(const QString& classe, QObject* oggetto) {
    if (!oggetto || !oggetto->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(oggetto);
    // A dialog only for the default button it gives: to the user it is the application's window.
    // The role alone changes; Qt gives a dialog nothing else of its own.
    if (classe == QLatin1String(QtFormStampa::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (classe == QLatin1String(ComboStampantiQt::staticMetaObject.className()) ||
        classe == QLatin1String(ElencoTabelleBraille::staticMetaObject.className()) ||
        classe == QLatin1String(ElencoScelteQt::staticMetaObject.className()))
        return new ElencoAccessibile(static_cast<QComboBox*>(widget));
    if (widget->property(kTestoInEvidenza).toBool())
        return new TestoBoxAccessibile(static_cast<QLabel*>(widget));
    // A spin box's inner line edit is described by its spin box, as Qt does.
    if (classe == QLatin1String("QLineEdit") &&
        widget->objectName() != QLatin1String("qt_spinbox_lineedit"))
        return new CasellaAccessibile(static_cast<QLineEdit*>(widget));
    return nullptr;
}

}  // namespace

void annunciaVoceElenco(QComboBox* combo) {
    if (!QAccessible::isActive() || combo->currentIndex() < 0) return;
    // The hidden list's current item is the one shown, so that it tells itself focused: with
    // braille on, Orca 43 looks for the list's focused item through every item, once for each item
    // (pyatspi's search), and with none found the window stopped answering for many seconds.
    combo->view()->setCurrentIndex(combo->model()->index(
        combo->currentIndex(), combo->modelColumn(), combo->rootModelIndex()));
    QAccessibleInterface* elenco = QAccessible::queryAccessibleInterface(combo->view());
    QAccessibleTableInterface* tabella = elenco ? elenco->tableInterface() : nullptr;
    QAccessibleInterface* voce =
        tabella ? tabella->cellAt(combo->currentIndex(), combo->modelColumn()) : nullptr;
    if (!voce) return;
    QAccessibleEvent evento(voce, QAccessible::Focus);
    QAccessible::updateAccessibility(&evento);
}

void testoInEvidenza(QLabel* testo, bool selezionabile) {
    // Selectable with the mouse, not with the keys: they would move a caret of the label's own,
    // not the one screen readers are told of, which stays at the start where the display opens.
    // Before the focus policy, which the flags change.
    testo->setTextInteractionFlags(selezionabile ? Qt::TextSelectableByMouse
                                                 : Qt::NoTextInteraction);
    testo->setFocusPolicy(Qt::StrongFocus);
    testo->setProperty(kTestoInEvidenza, true);
    // An interface that Qt already made for the label describes it as a label: dropped, so that
    // the next one asked for comes from the factory.
    QAccessibleInterface* comEra = QAccessible::queryAccessibleInterface(testo);
    if (comEra && !dynamic_cast<TestoBoxAccessibile*>(comEra))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(comEra));
    staccaNotizieDelControllo(testo);
    testo->setFocus(Qt::OtherFocusReason);
}

void mostraTestoInEvidenza(QLabel* testo, const QString& mostrato) {
    testo->setText(mostrato);
    // The control may be made only now, for the label's first text.
    staccaNotizieDelControllo(testo);
}

void nuovoTestoInEvidenza(QLabel* testo, const QString& nuovo) {
    using T = TestoBoxAccessibile;
    // Handed out at once before the box is shown, where the focus reads it; afterwards the one
    // before, until the news of this one is read (and at most one behind).
    const bool mostrato = testo->isVisible();
    testo->setProperty(T::kConsegnato, mostrato ? QVariant(T::detto(testo)) : QVariant(nuovo));
    testo->setAccessibleName(nuovo);
    const int volte = testo->property(T::kVolteDetto).toInt() + 1;
    testo->setProperty(T::kVolteDetto, volte);
    testo->setProperty(T::kVolteConsegnato, mostrato ? volte - 1 : volte);
    if (!mostrato || !QAccessible::isActive()) return;
    QAccessibleValueChangeEvent evento(testo, -volte);
    QAccessible::updateAccessibility(&evento);
}

bool testoInEvidenzaLetto(const QLabel* testo) {
    using T = TestoBoxAccessibile;
    return testo->property(T::kVolteConsegnato).toInt() == testo->property(T::kVolteDetto).toInt();
}

void installaAccessibilitaQt() {
    static const bool installata = [] {
        QAccessible::installFactory(&fabbrica);
        return true;
    }();
    (void)installata;
}

}  // namespace velmarin
