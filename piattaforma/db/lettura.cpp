// The reads of a connection: how one begins (the statement taken from the cache, the
// row's hidden address added to a read of one table), how its rows are gone through and
// read (Lettura), and the change of its current row in place.
#include "piattaforma/db/db.h"

#include "piattaforma/db/connessione_interna.h"
#include "piattaforma/db/dialetto.h"
#include "piattaforma/db/sessione.h"
#include "piattaforma/db/sintassi.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace db {

namespace {

// Name of the hidden column that carries the row's address for Lettura::aggiorna.
const QString NomeIndirizzo = QStringLiteral("indirizzo_riga__");

// The current row of a read, as scorri hands it.
class RigaDiLettura final : public Riga {
public:
    explicit RigaDiLettura(const Lettura& l) : l_(l) {}
    int numeroCampi() const override { return l_.numeroCampi(); }
    Campo campo(int i) const override { return l_.campo(i); }

private:
    const Lettura& l_;
};

}  // namespace


struct Lettura::Dati {
    Connessione* c = nullptr;
    std::weak_ptr<int> vita;
    std::shared_ptr<Connessione::Istruzione> ist;
    bool valida = false;
    bool fine = true;
    QSqlRecord record;
    // Per column: the driver declares a number (the server's NUMERIC arrives as its text).
    QList<bool> numeriche;
    int visibili = 0;
    int nascosta = -1;
    QHash<QString, int> indice;   // lower-case name -> first column of that name
    QString tabella;              // stored name when the row can be changed in place
    QHash<int, QVariant> cambiati;  // values written by aggiorna on the current row
    QVariant indirizzo;           // the row's address after an update moved it
    // Rows already read whole (a Lotto's), gone through here rather than by a statement.
    std::shared_ptr<const Righe> memoria;
    qsizetype riga = 0;

    bool viva() const { return c && !vita.expired(); }
    void rilascia()
    {
        if (!ist)
            return;
        // Ending the statement, and letting go of one prepared for this read alone, waits
        // on the server as a statement does. (A closed connection has let them all go.)
        std::optional<Connessione::Attesa> attesa;
        if (ist->q && viva()) {
            attesa.emplace(*c, QStringLiteral("Lettura"));
            ist->q->finish();
        }
        ist->inUso = false;
        if (!ist->inCache)
            ist->q.reset();
        ist.reset();
    }
    ~Dati() { rilascia(); }
};

Lettura::Lettura() = default;
Lettura::Lettura(Lettura&&) noexcept = default;
Lettura& Lettura::operator=(Lettura&&) noexcept = default;
Lettura::~Lettura() = default;

bool Lettura::valida() const
{
    return d_ && d_->valida;
}

bool Lettura::fine() const
{
    return !d_ || !d_->valida || d_->fine;
}

bool Lettura::prossima()
{
    if (fine())
        return false;
    d_->cambiati.clear();
    d_->indirizzo = QVariant();
    if (d_->memoria) {
        d_->fine = ++d_->riga >= d_->memoria->righe.size();
        return !d_->fine;
    }
    if (!d_->viva() || !d_->ist || !d_->ist->q) {
        d_->fine = true;
        return false;
    }
    QSqlQuery& q = *d_->ist->q;
    if (q.next())
        return true;
    if (q.lastError().type() != QSqlError::NoError)
        d_->c->registraErrore(q.lastError(), QStringLiteral("prossima"));
    d_->fine = true;
    d_->rilascia();
    return false;
}

QString Lettura::tabella() const
{
    return d_ ? d_->tabella : QString();
}

int Lettura::numeroCampi() const
{
    return d_ && d_->valida ? d_->visibili : 0;
}

QString Lettura::nomeCampo(int i) const
{
    if (!d_ || i < 0 || i >= d_->visibili)
        return QString();
    return d_->memoria ? d_->memoria->nomi[i] : d_->record.fieldName(i);
}

bool Lettura::esisteCampo(const QString& nome) const
{
    return d_ && d_->indice.contains(minuscolo(nome));
}

Campo Lettura::campo(const QString& nome, bool* ok) const
{
    if (ok)
        *ok = false;
    if (!d_ || !d_->valida)
        return Campo();
    const auto it = d_->indice.constFind(minuscolo(nome));
    if (it == d_->indice.cend()) {
        if (d_->viva())
            d_->c->erroreLayer(Codice::Inesistente,
                               QStringLiteral("Il campo \"%1\" non è fra quelli letti.").arg(nome),
                               QStringLiteral("Lettura"));
        return Campo();
    }
    if (d_->fine) {
        if (d_->viva())
            d_->c->erroreLayer(Codice::Uso,
                               QStringLiteral("Nessuna riga corrente: il campo \"%1\" non si può leggere.")
                                   .arg(nome),
                               QStringLiteral("Lettura"));
        return Campo();
    }
    if (ok)
        *ok = true;
    return campo(*it);
}

Campo Lettura::campo(int i) const
{
    if (d_ && d_->memoria && d_->valida && !d_->fine && i >= 0 && i < d_->visibili) {
        const QList<Campo>& r = d_->memoria->righe[d_->riga];
        return i < r.size() ? r[i] : Campo();
    }
    if (!d_ || !d_->valida || d_->fine || i < 0 || i >= d_->visibili || !d_->viva() || !d_->ist
        || !d_->ist->q)
        return Campo();
    const auto c = d_->cambiati.constFind(i);
    const QVariant v = c != d_->cambiati.cend() ? *c : d_->ist->q->value(i);
    // The server hands NUMERIC over as text (exact); its field type says it is a number.
    const bool decimale = v.metaType().id() == QMetaType::QString && d_->numeriche.value(i);
    return Campo(v, decimale);
}

bool Lettura::aggiorna(const QList<std::pair<QString, QVariant>>& valori)
{
    if (!d_ || !d_->viva())
        return false;
    Connessione& c = *d_->c;
    const QString origine = QStringLiteral("aggiorna");
    if (!d_->valida || d_->fine) {
        c.erroreLayer(Codice::Uso, QStringLiteral("Nessuna riga corrente da aggiornare."), origine);
        return false;
    }
    if (d_->tabella.isEmpty() || d_->nascosta < 0) {
        c.erroreLayer(Codice::Uso,
                      QStringLiteral("La riga non si può aggiornare: la lettura non è su una sola tabella."),
                      origine);
        return false;
    }
    if (valori.isEmpty())
        return true;
    const Connessione::InfoTabella* t = c.infoTabella(d_->tabella, true, origine);
    if (!t)
        return false;
    // A connection lost since the read is opened again by the catalogue read: the row's
    // statement went with the old one, and a row read there is not changed on the new one.
    if (!d_->viva()) {
        c.erroreLayer(Codice::Connessione,
                      QStringLiteral("La connessione al database si è interrotta dopo la lettura della riga della "
                                     "tabella %1, che non è stata aggiornata.")
                          .arg(t->nome),
                      origine, Nativo::ServerNonAttivo);
        return false;
    }
    QStringList assegnazioni;
    for (const auto& [nome, v] : valori) {
        const auto it = t->posizione.constFind(minuscolo(nome));
        if (it == t->posizione.cend()) {
            c.erroreLayer(Codice::Inesistente,
                          QStringLiteral("La colonna \"%1\" non esiste nella tabella %2.").arg(nome, t->nome),
                          origine);
            return false;
        }
        assegnazioni.append(t->colonneSql[*it] + QStringLiteral(" = ?"));
    }
    const Dialetto& dl = *c.dialetto_;
    QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                      .arg(t->nomeSql, assegnazioni.join(QStringLiteral(", ")), dl.condizioneIndirizzo());
    if (dl.indirizzoCambiaAllAggiornamento())
        sql += QStringLiteral(" RETURNING ") + dl.indirizzoRiga();

    QVariantList parametri;
    parametri.reserve(valori.size() + 1);
    for (const auto& nv : valori)
        parametri.append(nv.second);
    const QVariant indirizzo =
        d_->indirizzo.isValid() ? d_->indirizzo : d_->ist->q->value(d_->nascosta);
    parametri.append(indirizzo);

    Connessione::Attesa attesa(c, origine);
    std::shared_ptr<Connessione::Istruzione> ist = c.prendi(sql, origine);
    if (!ist)
        return false;
    bool ok = c.esegui(*ist, parametri, origine);
    QVariant nuovo = indirizzo;
    if (ok) {
        QSqlQuery& q = *ist->q;
        const bool trovata = dl.indirizzoCambiaAllAggiornamento() ? q.next() : q.numRowsAffected() == 1;
        if (dl.indirizzoCambiaAllAggiornamento() && trovata)
            nuovo = q.value(0);
        if (!trovata) {
            c.erroreLayer(Codice::RigaCambiata,
                          QStringLiteral("La riga della tabella %1 è stata cambiata o cancellata da un "
                                         "altro utente dopo la lettura: non è stata aggiornata.")
                              .arg(t->nome),
                          origine);
            ok = false;
        }
    }
    ist->q->finish();
    ist->inUso = false;
    if (!ok)
        return false;
    d_->indirizzo = nuovo;
    for (const auto& [nome, v] : valori) {
        const auto it = d_->indice.constFind(minuscolo(nome));
        if (it != d_->indice.cend())
            d_->cambiati.insert(*it, dl.perVincolo(v));
    }
    return true;
}

Lettura Lotto::lettura(int i) const
{
    Lettura l;
    l.d_ = std::make_unique<Lettura::Dati>();
    Lettura::Dati& d = *l.d_;
    d.c = &c_;
    d.vita = c_.vita_;
    d.memoria = std::make_shared<const Righe>(righe(i));
    d.valida = true;
    d.visibili = static_cast<int>(d.memoria->nomi.size());
    for (int k = 0; k < d.visibili; ++k) {
        const QString n = minuscolo(d.memoria->nomi[k]);
        if (!d.indice.contains(n))
            d.indice.insert(n, k);
    }
    d.fine = d.memoria->righe.isEmpty();
    return l;
}

// The select list of a read of every column, as the embedded engine is to run it. Qt's
// driver counts a result's columns before the engine's first step, which prepares the
// statement again when another connection changed the schema since: "*" would then give
// a row of one column more than the room made for it. The table's columns by name keep
// the count the driver made room for (a column another program adds is read once the
// layer has seen the schema change); any other list, and a server's, stay as written.
QString Connessione::colonneDelMotore(const QString& elenco, const QString& qual, const InfoTabella& t) const
{
    if (motore_ != Motore::Sqlite || t.colonneSql.isEmpty())
        return elenco;
    const QString voci = elenco.trimmed().mid(6).trimmed();  // after "select"
    if (voci != QLatin1String("*") && voci.compare(qual + QStringLiteral(".*"), Qt::CaseInsensitive) != 0)
        return elenco;
    QStringList colonne;
    colonne.reserve(t.colonneSql.size());
    for (const QString& c : t.colonneSql)
        colonne << qual + QLatin1Char('.') + c;
    return QStringLiteral("select ") + colonne.join(QStringLiteral(", ")) + QLatin1Char(' ');
}

Lettura Connessione::leggi(const QString& sql, const QVariantList& valori)
{
    return leggiInterna(sql, valori, QStringLiteral("leggi"));
}

Lettura Connessione::leggiInterna(const QString& sql, const QVariantList& valori, const QString& origine)
{
    Lettura l;
    l.d_ = std::make_unique<Lettura::Dati>();
    // A read sees what the statements collected before it wrote.
    if (!inviaRaccolta() || !apertaORiaperta(origine))
        return l;
    Attesa attesa(*this, origine);
    Lettura::Dati& d = *l.d_;
    d.c = this;
    d.vita = vita_;

    // The hidden row address, for the reads that can be changed in place.
    QString testo = sql;
    QString tabella;
    const bool interna = origine == QLatin1String("catalogo");
    if (!interna) {
        // The text as run names the table's columns on the embedded engine: taken from the
        // schema as it is now, as the statement will be.
        if (sessione_->schemaCambiato(db_))
            dimenticaSchema();
        auto r = cache_->riscritture.constFind(sql);
        if (r == cache_->riscritture.cend()) {
            Riscrittura nuova{sql, QString()};
            QString nome, qual;
            int from = -1;
            if (sintassi::selectSemplice(sql, &nome, &qual, &from)) {
                const InfoTabella* t = infoTabella(nome, false, QStringLiteral("catalogo"));
                if (t && !t->vista) {
                    nuova.sql = colonneDelMotore(sql.left(from), qual, *t)
                                + QStringLiteral(", %1.%2 AS %3 ").arg(qual, dialetto_->indirizzoRiga(), NomeIndirizzo)
                                + sql.mid(from);
                    nuova.tabella = t->nome;
                }
            }
            // Texts built with their values inside would grow the memo without end.
            if (cache_->riscritture.size() >= 4096)
                cache_->riscritture.clear();
            r = cache_->riscritture.insert(sql, nuova);
        }
        testo = r->sql;
        tabella = r->tabella;
    }

    std::shared_ptr<Istruzione> ist = prendi(testo, origine, !interna);
    if (!ist)
        return l;
    d.ist = ist;
    if (!esegui(*ist, valori, origine)) {
        d.rilascia();
        return l;
    }
    QSqlQuery& q = *ist->q;
    d.record = q.record();
    const int n = d.record.count();
    d.visibili = n;
    if (!tabella.isEmpty() && n > 0 && d.record.fieldName(n - 1).compare(NomeIndirizzo, Qt::CaseInsensitive) == 0) {
        d.nascosta = n - 1;
        d.visibili = n - 1;
        d.tabella = tabella;
    }
    d.numeriche.resize(n);
    for (int i = 0; i < n; ++i)
        d.numeriche[i] = d.record.field(i).metaType().id() == QMetaType::Double;
    for (int i = 0; i < d.visibili; ++i) {
        const QString k = minuscolo(d.record.fieldName(i));
        if (!d.indice.contains(k))
            d.indice.insert(k, i);
    }
    d.valida = true;
    d.fine = !q.next();
    if (d.fine) {
        if (q.lastError().type() != QSqlError::NoError) {
            registraErrore(q.lastError(), origine);
            d.valida = false;
        }
        d.rilascia();
    }
    return l;
}

bool Connessione::scorri(const QString& sql, const QVariantList& valori, const std::function<void(const Riga&)>& perRiga)
{
    const QString origine = QStringLiteral("scorri");
    if (!inviaRaccolta() || !apertaORiaperta(origine))
        return false;
    if (const std::optional<bool> fatta = sessione_->scorri(*this, db_, sql, valori, perRiga))
        return *fatta;
    const qsizetype erroriPrima = errori_.size();
    Lettura l = leggiInterna(sql, valori, origine);
    if (!l.valida())
        return false;
    const RigaDiLettura riga(l);
    for (; !l.fine(); l.prossima())
        perRiga(riga);
    return errori_.size() == erroriPrima;
}

Campo Connessione::valore(const QString& sql, const QVariantList& valori, bool* ok)
{
    Lettura l = leggi(sql, valori);
    if (ok)
        *ok = l.valida();
    if (!l.valida() || l.fine() || l.numeroCampi() == 0)
        return Campo();
    return l.campo(0);
}

}  // namespace db
