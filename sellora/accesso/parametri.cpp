/*
 * Loads the program's parameters from the open connection into Stato: row 1 of parametri into
 * Stato.Parametri, row 2's extra texts, the adjusted picture and spreadsheet paths, then the
 * carrier, appearance and reminder lists. Caricatore holds the connection and an optional
 * LettureAnticipate, and every query goes through its apri. A failure in a mandatory step throws
 * ErroreLettura, which ends the load in LeggeParametri with a message; optional steps swallow
 * theirs. lettureParametri lists the same queries and bound values that the load issues, in the
 * order it issues them.
 */
#include "sellora/accesso/parametri.h"

#include <QGuiApplication>

#include <functional>
#include <variant>

#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/conversioni.h"
#include "sellora/accesso/letture_anticipate.h"
#include "sellora/accesso/stato.h"

namespace sellora {

namespace {

using P = ParametriProgramma;
using Campo = std::variant<qint16 P::*, qint32 P::*, double P::*, QString P::*>;

// Pairs a column name with a pointer to the ParametriProgramma member it fills; the variant's
// alternative picks the conversion used in leggiColonna.
struct Colonna {
    const char* nome;
    Campo campo;
};

// The columns that must be there, in the order they are read: a failure leaves the
// earlier ones loaded and the later ones untouched.
const Colonna colonneObbligatorie[] = {
    {"colore_sfondo", &P::colore_sfondo},
    {"carattere_stampa", &P::carattere_stampa},
    {"codice_iva_spese_trasporto", &P::codice_iva_spese_trasporto},
    {"codice_iva_spese_imballo", &P::codice_iva_spese_imballo},
    {"codice_iva_spese_varie", &P::codice_iva_spese_varie},
    {"codice_iva_spese_bollo", &P::codice_iva_spese_bollo},
    {"importo_rb1", &P::importo_rb1},
    {"importo_rb2", &P::importo_rb2},
    {"importo_rb3", &P::importo_rb3},
    {"importo_rb4", &P::importo_rb4},
    {"importo_rb5", &P::importo_rb5},
    {"importo_rb6", &P::importo_rb6},
    {"bollo_rb1", &P::bollo_rb1},
    {"bollo_rb2", &P::bollo_rb2},
    {"bollo_rb3", &P::bollo_rb3},
    {"bollo_rb4", &P::bollo_rb4},
    {"bollo_rb5", &P::bollo_rb5},
    {"bollo_rb6", &P::bollo_rb6},
    {"importo_liquidazione_iva", &P::importo_liquidazione_iva},
    {"test_iva_accessori", &P::test_iva_accessori},
    {"mostra_toolbar", &P::mostra_toolbar},
    {"mostra_barra_stato", &P::mostra_barra_stato},
    {"inserimento_codice_barre", &P::inserimento_codice_barre},
    {"inserimento_quantita", &P::inserimento_quantita},
    {"segnala_fuori_scorta", &P::segnala_fuori_scorta},
    {"segnala_fuori_esistenza", &P::segnala_fuori_esistenza},
    {"segnala_fuori_disponibilita", &P::segnala_fuori_disponibilita},
    {"mostra_scheda_visual", &P::mostra_scheda_visual},
    {"mostra_scheda_varia", &P::mostra_scheda_varia},
    {"registra_nota_credito_scad", &P::registra_nota_credito_scad},
    {"dimensioni_carattere", &P::dimensioni_carattere},
    {"lunghezza_modulo", &P::lunghezza_modulo},
    {"mostra_agenda", &P::mostra_agenda},
    {"precarica_emdoc", &P::precarica_emdoc},
    {"scarico_nota_credito", &P::scarico_nota_credito},
    {"salto_righe_soll", &P::salto_righe_soll},
    {"imposta_stampante", &P::imposta_stampante},
    {"max_ricerca", &P::max_ricerca},
    {"des_precedenti", &P::des_precedenti},
    {"completamento_automatico", &P::completamento_automatico},
    {"test_telefono", &P::test_telefono},
    {"test_porta", &P::test_porta},
    {"test_numero_telefono", &P::test_numero_telefono},
    {"test_iva_spese_varie", &P::test_iva_spese_varie},
    {"giorni_backup", &P::giorni_backup},
    {"test_immagine", &P::test_immagine},
    {"formato_immagine", &P::formato_immagine},
    {"mostra_listbar", &P::mostra_listbar},
    {"test_immagine_sfondo", &P::test_immagine_sfondo},
    {"test_immagine_sfondo_listbar", &P::test_immagine_sfondo_listbar},
    {"tipo_toolbar", &P::tipo_toolbar},
    {"test_impostazioni", &P::test_impostazioni},
    {"test_connessione_diretta", &P::test_connessione_diretta},
    {"test_excel", &P::test_excel},
    {"Zoom", &P::Zoom},
    {"accesso_linea", &P::accesso_linea},
    {"telef_anteporre", &P::telef_anteporre},
    {"telef_escluso", &P::telef_escluso},
    {"rif_controp", &P::rif_controp},
    {"percorso_immagine", &P::percorso_immagine},
    {"percorso_immagine_sfondo", &P::percorso_immagine_sfondo},
    {"percorso_excel", &P::percorso_excel},
    {"Margine_alto", &P::Margine_alto},
    {"Margine_sinistro", &P::Margine_sinistro},
    {"orientamento", &P::orientamento},
    {"test_stampa_immediata", &P::test_stampa_immediata},
    {"numero_dec", &P::numero_dec},
    {"numero_dec_distinta_base", &P::numero_dec_distinta_base},
    {"test_indetraibile", &P::test_indetraibile},
    {"test_suono", &P::test_suono},
    {"sfondo_finestra", &P::sfondo_finestra},
    {"NOTES", &P::NOTES},
    {"numero_copie", &P::numero_copie},
};

// Optional columns copied as they are; a7 and a8 have rules of their own.
const Colonna colonneFacoltative1[] = {
    {"A16", &P::A16}, {"a31", &P::a31}, {"a3", &P::a3},
    {"A4", &P::A4},   {"A5", &P::A5},   {"A6", &P::A6},
};
// Read after a7 and a8, with the same skip-on-failure rule as the first optional group.
const Colonna colonneFacoltative2[] = {
    {"a17", &P::a17}, {"a18", &P::a18}, {"a36", &P::a36},
};

// The reads of the parameters, in the order they are made.
const QString LetturaParametri = QStringLiteral("select * from parametri where idparametri = ?");
// The order by clauses decide which array slot each row of these lists lands in.
const QString LetturaVettori = QStringLiteral("SELECT * from vettori order by nome_vettore");
const QString LetturaAspetti = QStringLiteral("SELECT * from aspetto_esteriore order by aspetto_esteriore");
const QString LetturaSolleciti = QStringLiteral("SELECT * from testo_soll order by riga");

// Every reading method throws ErroreLettura on failure, through conversione, poni or avanza; the
// caller decides whether that ends the load.
class Caricatore {
public:
    // anticipate_ may be null, and then every query goes straight to the connection.
    Caricatore(db::Connessione& c, LettureAnticipate* anticipate) : conn_(c), anticipate_(anticipate) {}

    // Reads one column of the current row into its field.
    void leggiColonna(const db::Lettura& l, const Colonna& col, P& p)
    {
        const QString nome = QString::fromLatin1(col.nome);
        const db::Campo c = conversione::campo(conn_, l, nome);
        std::visit(
            [&](auto membro) {
                using T = std::remove_reference_t<decltype(p.*membro)>;
                // The member's type picks the converter, and each converter gets the column name;
                // the last branch takes every type not matched above, so a new alternative in
                // Campo lands there.
                if constexpr (std::is_same_v<T, qint16>)
                    p.*membro = conversione::intero(c, nome);
                else if constexpr (std::is_same_v<T, qint32>)
                    p.*membro = conversione::lungo(c, nome);
                else if constexpr (std::is_same_v<T, double>)
                    p.*membro = conversione::numero(c, nome);
                else
                    p.*membro = conversione::testo(c, nome);
            },
            col.campo);
    }

    double numeroColonna(const db::Lettura& l, const char* nome)
    {
        const QString n = QString::fromLatin1(nome);
        return conversione::numero(conversione::campo(conn_, l, n), n);
    }

    // A step of the skipping mode: its failure abandons it alone, without a message.
    void facoltativo(const std::function<void()>& passo)
    {
        // Only ErroreLettura is caught; any other exception still leaves the load.
        try {
            passo();
        } catch (const ErroreLettura&) {
        }
        // Runs after success and failure alike, so errors left by an optional step stay out of
        // later error counts and messages.
        conn_.pulisciErrori();
    }

    db::Lettura apri(const QString& sql, const QVariantList& valori = {})
    {
        // With anticipate_ set, the result comes from the prepared reads keyed by the same sql and
        // values; both kinds then pass the same check.
        db::Lettura l = anticipate_ ? anticipate_->leggi(sql, valori) : conn_.leggi(sql, valori);
        conversione::controllaLettura(conn_, l, sql);
        return l;
    }

    void riga1()
    {
        P& p = Stato.Parametri;
        // Row 1 is mandatory: a missing row or unreadable column throws out of riga1, leaving the
        // fields read before it set and the later ones as they were.
        db::Lettura l = apri(LetturaParametri, {1});
        for (const Colonna& col : colonneObbligatorie)
            leggiColonna(l, col, p);

        // A1 is a switch: only the value 1 turns it on, and a Null is no failure.
        {
            const db::Campo a1 = conversione::campo(conn_, l, QStringLiteral("A1"));
            bool ok = false;
            // Only text that parses to exactly 1 switches A1 on: " 1 " or "1.0" give 1; Null, "2"
            // or "abc" give 0.
            const double v = a1.nullo() ? 0 : a1.valore().toString().trimmed().toDouble(&ok);
            p.A1 = ok && v == 1 ? 1 : 0;
        }

        // Reset before their optional reads so a missing column leaves them empty and zero; A4 to
        // A6 and a3 are not reset and keep their earlier values when unreadable.
        p.A16.clear();
        p.a31 = 0;
        for (const Colonna& col : colonneFacoltative1)
            facoltativo([&] { leggiColonna(l, col, p); });

        // Default 2; a7 = 0 gives 2, 1 gives 0, 3 gives 3, and any other value (such as 2) or a
        // failed read leaves 2.
        p.decimali_quantita = 2;
        facoltativo([&] {
            const double a7 = numeroColonna(l, "a7");
            if (a7 == 0)
                p.decimali_quantita = 2;
            else if (a7 == 1)
                p.decimali_quantita = 0;
            else if (a7 == 3)
                p.decimali_quantita = 3;
        });
        facoltativo([&] {
            const double a8 = numeroColonna(l, "a8");
            // Any value outside 0 to 3, or a failed read, leaves p.a8 as it was, since it is not
            // reset first.
            if (a8 == 0 || a8 == 1 || a8 == 2 || a8 == 3)
                p.a8 = static_cast<qint16>(a8);
        });
        for (const Colonna& col : colonneFacoltative2)
            facoltativo([&] { leggiColonna(l, col, p); });
    }

    void riga2()
    {
        db::Lettura l = apri(LetturaParametri, {2});
        // A missing row 2 is no failure and leaves testi_aggiuntivi untouched; a present row with
        // an unreadable column still throws.
        if (l.fine())
            return;
        // Columns a21 to a28 go into slots 1 to 8; slot 0 is never written here.
        for (int i = 1; i <= 8; ++i) {
            const QString nome = QStringLiteral("a%1").arg(20 + i);
            Stato.testi_aggiuntivi[i] = conversione::testo(conversione::campo(conn_, l, nome), nome);
        }
    }

    // Picture paths follow the program to its drive; the spreadsheet path to C:.
    static void sistemaPercorsi()
    {
        P& p = Stato.Parametri;
        if (p.percorso_immagine_sfondo.size() > 3)
            p.percorso_immagine_sfondo = Stato.cartella_app.left(2) + p.percorso_immagine_sfondo.mid(2);
        // The comparison is case-sensitive, so a folder starting "c:" counts as another drive;
        // with the program on "D:", "E:\dati.xls" becomes "C:\dati.xls".
        if (p.percorso_excel.size() > 3 && Stato.cartella_app.left(2) != QLatin1String("C:"))
            p.percorso_excel = QStringLiteral("C:") + p.percorso_excel.mid(2);
    }

    template <std::size_t N>
    static void poni(std::array<QString, N>& lista, qint64 posizione, const QString& valore)
    {
        // An index outside 0 to N-1 becomes a read failure naming the index, which ends the list
        // load instead of writing out of bounds.
        if (posizione < 0 || posizione >= static_cast<qint64>(N))
            throw ErroreLettura{QStringLiteral("Indice non compreso nell'intervallo (%1)").arg(posizione)};
        lista[static_cast<std::size_t>(posizione)] = valore;
    }

    void liste()
    {
        // Clears slots 0 to UltimoVettore of three lists; testi_sollecito is not cleared, so
        // reminder lines absent from the table keep earlier text.
        for (int i = 0; i <= UltimoVettore; ++i) {
            Stato.nomi_vettori[i].clear();
            Stato.indirizzi_vettori[i].clear();
            Stato.aspetti_esteriori[i].clear();
        }

        const QString nome = QStringLiteral("nome_vettore");
        const QString indirizzo = QStringLiteral("indirizzo_vettore");
        // Carriers fill slots from 0 in name order, name and address at the same index.
        qint64 posizione = 0;
        for (db::Lettura l = apri(LetturaVettori);
             !l.fine(); avanza(l)) {
            poni(Stato.nomi_vettori, posizione, conversione::testo(conversione::campo(conn_, l, nome), nome));
            poni(Stato.indirizzi_vettori, posizione,
                 conversione::testo(conversione::campo(conn_, l, indirizzo), indirizzo));
            ++posizione;
        }

        const QString aspetto = QStringLiteral("aspetto_esteriore");
        posizione = 0;
        for (db::Lettura l = apri(LetturaAspetti);
             !l.fine(); avanza(l)) {
            // Incremented before the write, so the first appearance lands in slot 1 and slot 0
            // stays empty after the clearing.
            ++posizione;
            poni(Stato.aspetti_esteriori, posizione,
                 conversione::testo(conversione::campo(conn_, l, aspetto), aspetto));
        }

        const QString testo = QStringLiteral("Testo");
        const QString riga = QStringLiteral("Riga");
        for (db::Lettura l = apri(LetturaSolleciti); !l.fine();
             avanza(l)) {
            const QString t = conversione::testo(conversione::campo(conn_, l, testo), testo);
            const qint32 r = conversione::lungo(conversione::campo(conn_, l, riga), riga);
            // Each reminder line goes to the slot given by its Riga value, not by its position in
            // the result.
            poni(Stato.testi_sollecito, r, t);
        }
    }

    // A failed move is a database error like any other.
    void avanza(db::Lettura& l)
    {
        // prossima signals failure only by adding to the connection's error list, so a longer list
        // after the call is taken as failure and the whole list becomes the message.
        const int prima = conn_.errori().size();
        l.prossima();
        if (conn_.errori().size() > prima)
            throw ErroreLettura{db::testoErrori(conn_.errori())};
    }

private:
    db::Connessione& conn_;
    LettureAnticipate* anticipate_;
};

void cursoreNormale()
{
    // The override cursor exists only in a GUI application; restoreOverrideCursor pops one level,
    // so the loop empties the whole stack.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
}

}  // namespace

// Same queries and values as riga1, riga2 and liste issue, in the same order.
QList<std::pair<QString, QVariantList>> lettureParametri()
{
    return {{LetturaParametri, {1}}, {LetturaParametri, {2}}, {LetturaVettori, {}}, {LetturaAspetti, {}},
            {LetturaSolleciti, {}}};
}

void LeggeParametri(LettureAnticipate* anticipate)
{
    // Without a connection it returns silently and Stato keeps its values.
    if (!Stato.Connessione)
        return;
    db::Connessione& conn = *Stato.Connessione;
    Caricatore c(conn, anticipate);
    // The first failure skips every later step: sistemaPercorsi and the lists run only after both
    // parameter rows have been read.
    try {
        c.riga1();
        c.riga2();
        Caricatore::sistemaPercorsi();
        c.liste();
    } catch (const ErroreLettura& e) {
        cursoreNormale();
        ui::beep();
        ui::mostra(e.descrizione, ui::Stile::Esclamazione, QStringLiteral("Errore (legge parametri)"));
        // Clears the list so errors already shown are not reported again by a later check.
        conn.pulisciErrori();
    }
}

}  // namespace sellora
