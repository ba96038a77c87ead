// The split of a VAT-inclusive sum into taxable amount and VAT, with the one-cent
// correction, in fixed point.
#include <gtest/gtest.h>

#include "sellora/vendita/documento.h"
#include "tests/supporto/fisso_prova.h"

using comune::Fisso;

namespace {

using prova_supporto::f;

struct CasoScorporo {
    const char* lordo;
    const char* aliquota;
    const char* imponibile;
    const char* imposta;
};

class Scorporo : public ::testing::TestWithParam<CasoScorporo> {};

TEST_P(Scorporo, SplitsAsTheCashRegisterDoes)
{
    const CasoScorporo& c = GetParam();
    Fisso imp, iva;
    vendita::Documento::scorporo(f(c.lordo), f(c.aliquota), &imp, &iva);
    EXPECT_EQ(imp, f(c.imponibile)) << c.lordo << " at " << c.aliquota << ": " << imp.testo().toStdString();
    EXPECT_EQ(iva, f(c.imposta)) << c.lordo << " at " << c.aliquota << ": " << iva.testo().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Casi, Scorporo,
    ::testing::Values(CasoScorporo{"10.00", "22", "8.20", "1.80"},
                      CasoScorporo{"10.06", "22", "8.24", "1.82"},   // the one-cent correction
                      CasoScorporo{"10.00", "0", "10.00", "0"},
                      CasoScorporo{"1.00", "22", "0.82", "0.18"},
                      CasoScorporo{"0.01", "22", "0.01", "0"},
                      CasoScorporo{"100.00", "4", "96.15", "3.85"},
                      CasoScorporo{"-12.20", "22", "-10.00", "-2.20"}));

// Whatever the sum and the rate, taxable + VAT gives back the sum, in cents.
TEST(Scorporo, TaxablePlusVatIsTheSum)
{
    for (const char* r : {"4", "5", "10", "22"}) {
        for (int cent = 1; cent <= 20000; ++cent) {
            const Fisso g = Fisso::daDecimillesimi(cent * 100);
            Fisso imp, iva;
            vendita::Documento::scorporo(g, f(r), &imp, &iva);
            ASSERT_EQ(imp + iva, g) << cent << " at " << r;
            ASSERT_EQ(imp, imp.tagliaCentesimi());
            ASSERT_EQ(iva, iva.tagliaCentesimi());
        }
    }
}

}  // namespace
