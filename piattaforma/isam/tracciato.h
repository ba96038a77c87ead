// Records of the ISAM archives: each record type carries a field table, and one codec
// reads and writes every type from that table.
//
// A record as exchanged with the library has its members in a fixed order at fixed
// offsets: a String takes 4 bytes (in the original exchange a reference to its text), a
// Double 8, a Long 4, an Integer 2, reserved bytes and filler their own width; a fixed
// array holds its elements one after another. The sum of those widths is the record's
// exchanged size, the figure each record's description gives (644 for the chart of
// accounts). The field table repeats that description in code, so the size and every
// offset can be checked against it at compile time and in the tests.
//
// How a record is stored in an archive (the record bytes of the .isd file): the fixed
// part, exactly the exchanged size, with every number little-endian at its offset and,
// in the 4 bytes of each String, the length of its text; then the texts themselves,
// Windows-1252, one after another in the order of their Strings. Filler and reserved
// bytes keep whatever the record holds (zero in new records).
//
// ----------------------------------------------------------------------------------
// Adding a record type (the pattern every source record follows):
//
//   struct RecordAgenda {
//       QString testo;                      // String  -> QString
//       QString testortf;
//
//       static constexpr int dimensione = 8;   // exchanged size, as the layout gives it
//       static constexpr auto campi() {
//           using R = RecordAgenda;
//           return std::tuple{isam::campo("testo", &R::testo),
//                             isam::campo("testortf", &R::testortf)};
//       }
//       bool operator==(const RecordAgenda&) const = default;
//   };
//
// Member types and what they are in the layout:
//   QString              String   "$"   4 bytes
//   double               Double   "#"   8 bytes
//   qint32               Long     "&"   4 bytes
//   qint16               Integer  "%"   2 bytes
//   isam::Byte<N>        N bytes  "BN"  numbers or data the importer never reads
//   std::array<T, N>     N elements of T, one after another (elements 0 to N-1)
//   another record type  its own members in place (a line of a record, repeated in an
//                        std::array: the type needs campi() and dimensione too)
// Table entries, in the order of the layout:
//   isam::campo("nome", &R::membro)                 a member
//   isam::vuoto(2)                                  filler: 2 bytes that hold nothing
//   isam::chiaveIndice("nome", &R::membro, 40)      a String member that also keys a
//                                                   further index of the archive ("X40$":
//                                                   index 1 for the first, 2 for the next)
// The names are the members' names; a member nobody reads is riservato1, riservato2, ...
// The codec checks at compile time that the table adds up to `dimensione`; tests check
// `dimensione` against the documented figure and a few offsets (isam::offsetDi).
// ----------------------------------------------------------------------------------
#pragma once

#include "testo1252.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtEndian>

#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace isam {

// Bytes of a record that the importer keeps but never reads.
template <int N>
struct Byte {
    std::array<std::uint8_t, N> b{};
    bool operator==(const Byte&) const = default;
};

template <class R, class M>
struct Campo {
    const char* nome;
    M R::*membro;
    int larghezzaIndice = 0;  // > 0: this String keys a further index of the archive
};

struct Vuoto {
    int larghezza;
};

template <class R, class M>
constexpr Campo<R, M> campo(const char* nome, M R::*membro) {
    return {nome, membro, 0};
}
template <class R>
constexpr Campo<R, QString> chiaveIndice(const char* nome, QString R::*membro, int larghezza) {
    return {nome, membro, larghezza};
}
constexpr Vuoto vuoto(int larghezza) { return {larghezza}; }

template <class R>
concept Record = requires {
    { R::dimensione } -> std::convertible_to<int>;
    R::campi();
};

// One item of a layout: what occupies one stretch of the fixed part.
enum class TipoVoce : char { Stringa = '$', Doppio = '#', Lungo = '&', Intero = '%', Byte = 'B' };

struct Voce {
    TipoVoce tipo;
    int larghezza;
    int offset;
    int larghezzaIndice;  // > 0 for a String that keys a further index
};

// A layout string read into its items. Grammar: items separated by ","; an item is
// "$" (String), "#" (Double), "&" (Long), "%" (Integer) or "B" followed by a width
// (reserved bytes); a String may be preceded by "X" and a width, which makes it the key
// of the next further index (index 1, 2, ...), the width being the key's declared size.
struct Tracciato {
    bool valido = false;
    std::vector<Voce> voci;
    int dimensione = 0;                 // bytes of the fixed part
    std::vector<int> stringhe;          // offsets of the String slots, in order
    std::vector<int> vociIndice;        // for index i (1-based), the item number of its key
    std::vector<int> stringheIndice;    // for index i (1-based), its key's String slot
    QByteArray firma;                   // the items without index marks: "$,$,#,B2"

    int indici() const { return int(vociIndice.size()); }
};

Tracciato leggiTracciato(QStringView testo);

// Whether bytes are a well-formed stored record of the layout: at least the fixed part,
// and exactly as many text bytes after it as its String slots announce.
bool datiValidi(const Tracciato& t, QByteArrayView dati);

// The text of String slot `n` (0-based) of well-formed record bytes.
QByteArrayView testoStringa(const Tracciato& t, QByteArrayView dati, int n);

namespace dettaglio {

template <class T>
struct IsArray : std::false_type {};
template <class E, std::size_t N>
struct IsArray<std::array<E, N>> : std::true_type {};
template <class T>
struct IsByte : std::false_type {};
template <int N>
struct IsByte<Byte<N>> : std::true_type {};
template <class T>
inline constexpr bool sempreFalso = false;

template <class M>
constexpr int larghezzaMembro() {
    if constexpr (std::is_same_v<M, QString>) return 4;
    else if constexpr (std::is_same_v<M, double>) return 8;
    else if constexpr (std::is_same_v<M, std::int32_t>) return 4;
    else if constexpr (std::is_same_v<M, std::int16_t>) return 2;
    else if constexpr (IsByte<M>::value) return int(sizeof(M{}.b));
    else if constexpr (IsArray<M>::value)
        return int(std::tuple_size_v<M>) * larghezzaMembro<typename M::value_type>();
    else if constexpr (Record<M>) return M::dimensione;
    else static_assert(sempreFalso<M>, "member type not allowed in a record");
}

template <class R, class M>
constexpr int larghezzaVoce(const Campo<R, M>&) { return larghezzaMembro<M>(); }
constexpr int larghezzaVoce(const Vuoto& v) { return v.larghezza; }

template <class R>
constexpr int sommaLarghezze() {
    return std::apply([](const auto&... c) { return (0 + ... + larghezzaVoce(c)); }, R::campi());
}

// --- writing ---
struct Scrittura {
    char* fisso;
    int pos;
    QByteArray* testi;
};

template <Record R>
void scriviRecord(Scrittura& s, const R& r);

template <class M>
void scriviMembro(Scrittura& s, const M& v) {
    if constexpr (std::is_same_v<M, QString>) {
        const qsizetype prima = s.testi->size();
        aggiungiAnsi(v, *s.testi);
        qToLittleEndian<quint32>(quint32(s.testi->size() - prima), s.fisso + s.pos);
        s.pos += 4;
    } else if constexpr (std::is_same_v<M, double>) {
        quint64 bit;
        std::memcpy(&bit, &v, 8);
        qToLittleEndian<quint64>(bit, s.fisso + s.pos);
        s.pos += 8;
    } else if constexpr (std::is_same_v<M, std::int32_t> || std::is_same_v<M, std::int16_t>) {
        qToLittleEndian<M>(v, s.fisso + s.pos);
        s.pos += int(sizeof(M));
    } else if constexpr (IsByte<M>::value) {
        std::memcpy(s.fisso + s.pos, v.b.data(), v.b.size());
        s.pos += int(v.b.size());
    } else if constexpr (IsArray<M>::value) {
        for (const auto& e : v) scriviMembro(s, e);
    } else {
        scriviRecord(s, v);
    }
}

template <class R, class M>
void scriviVoce(Scrittura& s, const R& r, const Campo<R, M>& c) { scriviMembro(s, r.*(c.membro)); }
template <class R>
void scriviVoce(Scrittura& s, const R&, const Vuoto& v) {
    std::memset(s.fisso + s.pos, 0, std::size_t(v.larghezza));
    s.pos += v.larghezza;
}

template <Record R>
void scriviRecord(Scrittura& s, const R& r) {
    static constexpr auto tabella = R::campi();
    std::apply([&](const auto&... c) { (scriviVoce(s, r, c), ...); }, tabella);
}

// --- reading (bytes already checked by datiValidi against the type's layout) ---
struct Lettura {
    const char* fisso;
    int pos;
    const char* testo;
};

template <Record R>
void leggiRecord(Lettura& l, R& r);

// Inlined: a record has up to a few hundred members, most of them empty texts, and a call
// per member would cost more than the member.
template <class M>
[[gnu::always_inline]] inline void leggiMembro(Lettura& l, M& v) {
    if constexpr (std::is_same_v<M, QString>) {
        const quint32 n = qFromLittleEndian<quint32>(l.fisso + l.pos);
        if (n != 0) daAnsi(l.testo, qsizetype(n), v);
        else if (!v.isEmpty()) v.resize(0);
        l.testo += n;
        l.pos += 4;
    } else if constexpr (std::is_same_v<M, double>) {
        const quint64 bit = qFromLittleEndian<quint64>(l.fisso + l.pos);
        std::memcpy(&v, &bit, 8);
        l.pos += 8;
    } else if constexpr (std::is_same_v<M, std::int32_t> || std::is_same_v<M, std::int16_t>) {
        v = qFromLittleEndian<M>(l.fisso + l.pos);
        l.pos += int(sizeof(M));
    } else if constexpr (IsByte<M>::value) {
        std::memcpy(v.b.data(), l.fisso + l.pos, v.b.size());
        l.pos += int(v.b.size());
    } else if constexpr (IsArray<M>::value) {
        // A copy the compiler can keep in registers across the elements.
        Lettura locale = l;
        for (auto& e : v) leggiMembro(locale, e);
        l = locale;
    } else {
        leggiRecord(l, v);
    }
}

template <class R, class M>
[[gnu::always_inline]] inline void leggiVoce(Lettura& l, R& r, const Campo<R, M>& c) {
    leggiMembro(l, r.*(c.membro));
}
template <class R>
[[gnu::always_inline]] inline void leggiVoce(Lettura& l, R&, const Vuoto& v) { l.pos += v.larghezza; }

template <Record R>
void leggiRecord(Lettura& l, R& r) {
    static constexpr auto tabella = R::campi();
    Lettura locale = l;
    std::apply([&](const auto&... c) { (leggiVoce(locale, r, c), ...); }, tabella);
    l = locale;
}

// --- layout text and offsets from the table ---
template <Record R>
void aggiungiTracciato(QString& t);

template <class M>
void tracciatoMembro(QString& t, int larghezzaIndice) {
    auto voce = [&](const QString& v) {
        if (!t.isEmpty()) t += QLatin1Char(',');
        t += v;
    };
    if constexpr (std::is_same_v<M, QString>)
        voce(larghezzaIndice > 0 ? QStringLiteral("X%1$").arg(larghezzaIndice) : QStringLiteral("$"));
    else if constexpr (std::is_same_v<M, double>) voce(QStringLiteral("#"));
    else if constexpr (std::is_same_v<M, std::int32_t>) voce(QStringLiteral("&"));
    else if constexpr (std::is_same_v<M, std::int16_t>) voce(QStringLiteral("%"));
    else if constexpr (IsByte<M>::value) voce(QStringLiteral("B%1").arg(larghezzaMembro<M>()));
    else if constexpr (IsArray<M>::value)
        for (std::size_t i = 0; i < std::tuple_size_v<M>; ++i)
            tracciatoMembro<typename M::value_type>(t, 0);
    else aggiungiTracciato<M>(t);
}

template <Record R>
void aggiungiTracciato(QString& t) {
    std::apply(
        [&](const auto&... c) {
            auto una = [&](const auto& x) {
                using X = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<X, Vuoto>) {
                    if (!t.isEmpty()) t += QLatin1Char(',');
                    t += QStringLiteral("B%1").arg(x.larghezza);
                } else {
                    using M = std::decay_t<decltype(std::declval<R&>().*(x.membro))>;
                    tracciatoMembro<M>(t, x.larghezzaIndice);
                }
            };
            (una(c), ...);
        },
        R::campi());
}

template <Record R>
constexpr int offsetNelRecord(std::string_view nome) {
    int pos = 0, trovato = -1;
    std::apply(
        [&](const auto&... c) {
            auto una = [&](const auto& x) {
                using X = std::decay_t<decltype(x)>;
                if constexpr (!std::is_same_v<X, Vuoto>)
                    if (trovato < 0 && nome == x.nome) trovato = pos;
                pos += larghezzaVoce(x);
            };
            (una(c), ...);
        },
        R::campi());
    return trovato;
}

}  // namespace dettaglio

// The exchanged size that the field table adds up to.
template <Record R>
constexpr int dimensioneScambio() {
    return dettaglio::sommaLarghezze<R>();
}

// Offset of a member in the exchanged layout, -1 when the table has no such member.
template <Record R>
constexpr int offsetDi(std::string_view nome) {
    return dettaglio::offsetNelRecord<R>(nome);
}

// The layout string of the record type ("$,$,#,..."), the one archives of the type are
// created with unless their description gives another.
template <Record R>
const QString& tracciatoDi() {
    static const QString t = [] {
        QString s;
        dettaglio::aggiungiTracciato<R>(s);
        return s;
    }();
    return t;
}

template <Record R>
const Tracciato& tracciatoLetto() {
    static const Tracciato t = leggiTracciato(tracciatoDi<R>());
    return t;
}

// The stored bytes of a record.
template <Record R>
QByteArray codifica(const R& r) {
    static_assert(dimensioneScambio<R>() == R::dimensione,
                  "the field table does not add up to the record's exchanged size");
    QByteArray dati(R::dimensione, '\0');
    QByteArray testi;
    dettaglio::Scrittura s{dati.data(), 0, &testi};
    dettaglio::scriviRecord(s, r);
    dati += testi;
    return dati;
}

// Fills the record from bytes already known to be well formed for its layout.
template <Record R>
void decodificaFidata(const char* dati, R& r) {
    static_assert(dimensioneScambio<R>() == R::dimensione,
                  "the field table does not add up to the record's exchanged size");
    dettaglio::Lettura l{dati, 0, dati + R::dimensione};
    dettaglio::leggiRecord(l, r);
}

// Fills the record from stored bytes; false, with the record untouched, when the bytes
// are not a well-formed record of this type.
template <Record R>
bool decodifica(QByteArrayView dati, R& r) {
    if (!datiValidi(tracciatoLetto<R>(), dati)) return false;
    decodificaFidata(dati.data(), r);
    return true;
}

}  // namespace isam
