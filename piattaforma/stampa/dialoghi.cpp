// The save-file dialog of the print window, answerable by tests.
#include "piattaforma/stampa/motore_stampa.h"

#include <QFileDialog>
#include <QFileInfo>

namespace stampa {

namespace {

// Holds the answer set by impostaDialogoSalva; while it holds a callable, mostra calls it instead
// of opening a QFileDialog.
RispostaDialogoSalva& rispostaDiProva() {
    static RispostaDialogoSalva r;
    return r;
}

// "descrizione|modello|descrizione|modello" as the filter list of QFileDialog.
QString filtroQt(const QString& filtro) {
    const QStringList parti = filtro.split(QLatin1Char('|'));
    QStringList filtri;
    // Parts are read in pairs: "Testo|*.txt;*.csv|Tutti|*" gives "Testo (*.txt *.csv);;Tutti (*)",
    // and a lone non-empty trailing part is kept as it is.
    for (qsizetype i = 0; i + 1 < parti.size(); i += 2)
        filtri << QStringLiteral("%1 (%2)").arg(parti[i], QString(parti[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    if (parti.size() % 2 == 1 && !parti.last().isEmpty()) filtri << parti.last();
    return filtri.join(QStringLiteral(";;"));
}

}  // namespace

void impostaDialogoSalva(RispostaDialogoSalva risposta) { rispostaDiProva() = std::move(risposta); }

bool DialogoSalva::mostra(QWidget* genitore) {
    QString scelto;
    if (rispostaDiProva()) {
        // The answer works on a copy, so a refusal leaves this dialog's fields unchanged.
        DialogoSalva copia = *this;
        if (!rispostaDiProva()(copia)) return false;
        scelto = copia.nomeFile;
    } else {
        QFileDialog dialogo(genitore, titolo, QString(), filtroQt(filtro));
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        dialogo.setFileMode(QFileDialog::AnyFile);
        dialogo.setDefaultSuffix(estensionePredefinita);
        if (!nomeFile.isEmpty()) dialogo.selectFile(nomeFile);
        // With bit 2 of flag clear, the dialog replaces an existing file without asking.
        if (!(flag & 2)) dialogo.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return false;
        scelto = dialogo.selectedFiles().first();
    }
    if (scelto.isEmpty()) return false;
    // A name without a suffix gets the default extension, so "conto" with "pdf" becomes
    // "conto.pdf", while "conto.old" stays as it is.
    if (!estensionePredefinita.isEmpty() && QFileInfo(scelto).suffix().isEmpty())
        scelto += QLatin1Char('.') + estensionePredefinita;
    nomeFile = scelto;
    return true;
}

}  // namespace stampa
