#include "QtSelettoreFile.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <QWidget>

#include "TestoPiattaforma.h"

namespace velmarin {

namespace {

// Windows patterns are separated by ";" and may carry blanks ("All (*.*)| *.*").
std::string patternQt(const std::string& patternWin) {
    std::string risultato;
    std::string pezzo;
    auto chiudi = [&] {
        // On Windows "*.*" matches every name; here it would hide every name without a dot.
        if (pezzo == "*.*") pezzo = "*";
        if (!pezzo.empty()) {
            if (!risultato.empty()) risultato += ' ';
            risultato += pezzo;
        }
        pezzo.clear();
    };
    for (char c : patternWin) {
        if (c == ';' || c == ' ' || c == '\t')
            chiudi();
        else
            pezzo += c;
    }
    chiudi();
    return risultato.empty() ? "*" : risultato;
}

}  // namespace

std::vector<std::string> FiltriQt(const std::string& lpstrFilter) {
    std::vector<std::string> filtri;
    std::size_t inizio = 0;
    while (inizio < lpstrFilter.size() && lpstrFilter[inizio] != '\0') {
        std::size_t fineDescrizione = lpstrFilter.find('\0', inizio);
        if (fineDescrizione == std::string::npos) fineDescrizione = lpstrFilter.size();
        std::string descrizione = lpstrFilter.substr(inizio, fineDescrizione - inizio);
        std::string pattern;
        std::size_t fine = fineDescrizione;
        if (fineDescrizione < lpstrFilter.size()) {
            fine = lpstrFilter.find('\0', fineDescrizione + 1);
            if (fine == std::string::npos) fine = lpstrFilter.size();
            pattern = lpstrFilter.substr(fineDescrizione + 1, fine - fineDescrizione - 1);
        }
        filtri.push_back(descrizione + " (" + patternQt(pattern) + ")");
        inizio = fine + 1;
    }
    return filtri;
}

int QtSelettoreFile::GetOpenFileName(RecordApertura& record) {
    auto* proprietario = reinterpret_cast<QWidget*>(record.hwndOwner);
    QFileDialog dialogo(proprietario, QString::fromStdString(record.lpstrTitle),
                        QString::fromStdString(record.lpstrInitialDir));
    dialogo.setObjectName("SelettoreFile");
    // Qt's own chooser: the same on every desktop, reachable by keyboard and screen reader.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setOption(QFileDialog::HideNameFilterDetails);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    dialogo.setFileMode((record.Flags & kOfnFileMustExist) ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
    if (!record.lpstrDefExt.empty())
        dialogo.setDefaultSuffix(QString::fromStdString(record.lpstrDefExt));

    QStringList filtri;
    for (const auto& f : FiltriQt(record.lpstrFilter)) filtri << QString::fromStdString(f);
    if (!filtri.isEmpty()) {
        dialogo.setNameFilters(filtri);
        const int n = record.nFilterIndex;
        dialogo.selectNameFilter(filtri.at(n >= 1 && n <= filtri.size() ? n - 1 : 0));
    }

    const std::string proposto = finoAlPrimoNul(record.lpstrFile);
    if (!proposto.empty()) dialogo.selectFile(QString::fromStdString(proposto));

    if (dialogo.exec() != QDialog::Accepted) return 0;
    const QStringList scelti = dialogo.selectedFiles();
    if (scelti.isEmpty()) return 0;

    const QString percorso = scelti.first();
    // The 260-character limit belongs to the Windows buffer: here a longer path is kept whole.
    record.lpstrFile = RiempiBuffer(percorso.toStdString());
    record.lpstrFileTitle = RiempiBuffer(QFileInfo(percorso).fileName().toStdString());
    // Some Qt versions give back the visible name rather than the whole filter.
    const QString selezionato = dialogo.selectedNameFilter();
    for (qsizetype i = 0; i < filtri.size(); ++i) {
        const QString& f = filtri.at(i);
        const QString visibile = f.left(f.lastIndexOf(QLatin1Char('('))).simplified();
        if (selezionato == f || selezionato == visibile) {
            record.nFilterIndex = static_cast<std::int32_t>(i + 1);
            break;
        }
    }
    return 1;
}

}  // namespace velmarin
