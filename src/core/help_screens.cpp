#include "core/help_screens.h"

#include <cstdint>

#include "core/ui.h"
#include "engine/engine.h"

namespace {

struct HelpLine {
  uint8_t x, y;
  const char* text;
};

// The first line is the heading and the last the closing line, both bright.
template <size_t N>
void DrawHelp(const HelpLine (&lines)[N], bool leaveCursorAtEnd = false) {
  for (size_t i = 0; i < N; ++i) {
    const bool bright = i == 0 || i == N - 1;
    const uint16_t leave = (leaveCursorAtEnd && i == N - 1) ? 1 : 0;
    WriteTextAt(lines[i].x, lines[i].y, bright ? uiAttributes.attrBright : uiAttributes.attrNormal,
                lines[i].text, leave);
  }
}

const HelpLine kLocalFileHelp[] = {
    {1, 4, "Toiminnot:"},
    {4, 6, "RETURN = valitse tiedosto(t) / vaihda hakemisto"},
    {4, 8, " ALT-A = valitse kaikki tiedostot"},
    {4, 9, " ALT-C = kopioi tiedostoja"},
    {4, 10, " ALT-D = tuhoa tiedosto(t) tai tyhj\x84 alihakemisto"},
    {4, 11, " ALT-H = t\x84m\x84 teksti uudestaan"},
    {4, 12, " ALT-I = poista valinnat"},
    {4, 13, " ALT-M = vaihda maski ( esim. vaihda levyasema = ALT-M B:)"},
    {4, 14, " ALT-P = tulosta tiedosto kirjoittimelle"},
    {4, 15, " ALT-R = vaihda tiedoston nimi"},
    {4, 16, " ALT-S = kokolaskuri rivi p\x84\x84lle/pois"},
    {4, 17, " ALT-T = tulosta tiedosto n\x84ytt\x94\x94n"},
    {4, 18, " ALT-U = tee uusi alihakemisto"},
    {4, 19, " ALT-V = valitse tiedosto joukkoon"},
    {4, 20, " ALT-X = p\x84\x84valintaan"},
    {4, 21, " .     = vaihda DOSin oletushakemistoon"},
    {4, 22, " =     = nykyhakemisto DOSin oletushakemistoksi"},
    {1, 24, " Jatka valitsemalla tai paina v\x84lily\x94nti\x84!"},
};

const HelpLine kHostFileHelp[] = {
    {1, 4, "Toiminnot: "},
    {4, 6, "RETURN = valitse tiedoto(t) / vaihda hakemisto"},
    {4, 8, " ALT-A = valitse kaikki tiedostot"},
    {4, 9, " ALT-C = kopioi tiedostoja"},
    {4, 10, " ALT-D = tuhoa tiedosto(t) tai tyhj\x84 alihakemisto"},
    {4, 11, " ALT-H = t\x84m\x84 teksti uudestaan"},
    {4, 12, " ALT-I = poista valinnat"},
    {4, 13, " ALT-K = vaihda VAX-k\x84sky"},
    {4, 14, " ALT-M = vaihda maski"},
    {4, 15, " ALT-R = vaihda tiedoston nimi"},
    {4, 16, " ALT-S = kokolaskuri rivi p\x84\x84lle/pois"},
    {4, 17, " ALT-T = tulosta ASCII-tiedosto n\x84ytt\x94\x94n"},
    {4, 18, " ALT-U = luo uusi alihakemisto"},
    {4, 19, " ALT-V = valitse tiedosto joukkoon"},
    {4, 20, " ALT-X = p\x84\x84valintaan"},
    {4, 21, " ALT-Y = tuhoa ylim\x84\x84r\x84iset versiot"},
    {1, 23, "Jatka valitsemalla tai paina jotain muuta n\x84pp\x84int\x84 "},
};

const HelpLine kTerminalHelp[] = {
    {1, 2, "Valitse:"},
    {5, 3, "ALT-B  =  l\x84het\x84 BREAK               ALT-C = sulje tiedosto (W/R)"},
    {5, 4, "ALT-F  =  tyhjenn\x84 puskuri           ALT-D = kirjoita n\x84ytt\x94 tiedostoon"},
    {5, 5, "ALT-H  =  t\x84m\x84 teksti                ALT-E = kirjoita muistia tiedostoon"},
    {5, 6, "ALT-I  =  alusta p\x84\x84te               ALT-M = l\x84het\x84 MAKRO-tiedosto"},
    {5, 7, "ALT-L  =  l\x84hetys p\x84\x84lle/pois        ALT-O = avaa tiedosto (W/R)"},
    {5, 8, "ALT-P  =  tulosta paperille          ALT-R = aloita/lopeta l\x84hett\x84minen"},
    {5, 9, "ALT-Q  =  jatka p\x84\x84te-emulointia     ALT-W = aloita/lopeta tied. kirj."},
    {5, 10, "ALT-S  =  pys\x84yt\x84 n\x84ytt\x94             ALT-V = l\x84het\x84 tiedosto p\x84\x84koneeseen"},
    {5, 11, "ALT-Y  =  l\x84het\x84 KERMIT-FIN paketti  ALT-U = l\x84het\x84 seuraava rivi"},
    {5, 12, "ALT-X  =  P\x8E\x8EVALINTAAN"},
};

}  // namespace

void DrawLocalFileHelp() { DrawHelp(kLocalFileHelp); }
void DrawHostFileHelp() { DrawHelp(kHostFileHelp, true); }
void DrawTerminalHelp() { DrawHelp(kTerminalHelp); }
