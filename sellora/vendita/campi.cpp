/*
 * Implements the numeric field, whose validator limits what the clerk types and whose value
 * changes only through impostaValore, svuota or committa, and the date field with its input mask.
 */
#include "sellora/vendita/campi.h"

#include "comune/numeri.h"

#include <QRegularExpressionValidator>

namespace vendita {

CampoNumerico::CampoNumerico(int cifre, int decimali, QWidget* parent)
    : QLineEdit(parent), decimali_(decimali)
{
    // Up to cifre + cifre / 3 characters leave room for thousands points: with cifre 9, twelve
    // digits or points.
    const QString intere = QStringLiteral("-?[0-9.]{0,%1}").arg(cifre + cifre / 3);
    const QString schema = decimali > 0 ? intere + QStringLiteral("(,[0-9]{0,%1})?").arg(decimali) : intere;
    setValidator(new QRegularExpressionValidator(QRegularExpression(schema), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    impostaValore(0);
}

void CampoNumerico::impostaValore(double v)
{
    valore_ = v;
    setText(decimali_ > 0 ? comune::FormattaMaschera(v, QStringLiteral("#########0.00"))
                          : comune::FormattaMaschera(v, QStringLiteral("##########0")));
}

void CampoNumerico::svuota()
{
    valore_ = 0;
    clear();
}

double CampoNumerico::valoreDi(const QString& testo)
{
    QString t = testo;
    // Points are dropped as thousands marks and the comma becomes the decimal point before
    // reading, so "1.234,5" reads as 1234.5.
    t.remove(u'.');
    t.replace(u',', u'.');
    return comune::Val(t);
}

void CampoNumerico::committa()
{
    valore_ = valoreDi(text());
}

CampoData::CampoData(QWidget* parent) : QLineEdit(parent)
{
    setInputMask(QStringLiteral("99/99/9999;_"));
}

void CampoData::impostaTesto(const QString& t)
{
    setText(t);
}

}  // namespace vendita
