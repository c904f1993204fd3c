// The built-in tips, in the order they are offered.

#include "shell/managers/M_ToolHints.h"

namespace korvi {

const std::vector<std::string>& BuiltInToolHints() {
  static const std::vector<std::string> hints{
      // Ovládání pohledu
      "Ovládání pohledu\\Kolečko myši\\Otáčením kolečka myši se mapa zvětšuje a zmenšuje kolem místa pod kurzorem. "
      "Stisknuté kolečko a pohyb myši posouvá výřez.",
      "Ovládání pohledu\\Přenos výřezů\\Pomocí přepínače <icon=25> a nástroje lupa <icon=4> lze přenášet mapový výřez do jiného okna.",
      "Ovládání pohledu\\Měřítko\\Měřítko mapového okna lze zadat přímo v panelu pohledu; zadané číslo je jmenovatel "
      "měřítka, například <b>500</b> pro 1 : 500.",
      "Ovládání pohledu\\Paměť pohledů\\Každé mapové okno si pamatuje předchozí výřezy. Tlačítky <b>Zpět</b> a "
      "<b>Vpřed</b> v panelu pohledu se mezi nimi pohybujete.",
      "Ovládání pohledu\\Přesunout výřez\\Se stisknutou klávesou <b>Ctrl</b> lze mapu tažením levým tlačítkem myši "
      "posunout v kterémkoli režimu.",
      "Ovládání pohledu\\Prostorový pohled\\Mapové okno lze natočit: se stisknutou klávesou <b>Shift</b> otáčí "
      "kolečko myši mapou kolem středu okna.",
      "Ovládání pohledu\\Uložené pohledy\\Často používané výřezy si uložte jako pohledy; z nabídky uložených pohledů "
      "se k nim vrátíte jedním kliknutím.",
      "Ovládání pohledu\\Zvětšování\\Tažením obdélníku nástrojem lupa se zobrazí právě vybraná oblast; kliknutí "
      "pravým tlačítkem výřez zase zmenší.",
      "Ovládání pohledu\\Poloha\\Je-li k počítači připojen přijímač polohy, zobrazí mapa vaši polohu a okno ji může "
      "sledovat (Nastavení, Kreslení, Poloha).",
      // Geodetické
      "Geodetické\\Meridiánová konvergence\\Sever souřadnicové sítě JTSK se od zeměpisného severu liší o meridiánovou "
      "konvergenci, u nás asi o 6 až 10 stupňů. Mapová růžice umí ukázat oba.",
      "Geodetické\\Magnetická deklinace\\Střelka buzoly ukazuje k magnetickému severu, který se od zeměpisného liší o "
      "magnetickou deklinaci; ta se s časem pomalu mění.",
      "Geodetické\\Levotočivý systém\\Osy JTSK tvoří levotočivý systém: osa Y míří na západ a osa X na jih. Úhly se "
      "měří od osy X ve směru hodinových ručiček.",
      "Geodetické\\Y<X\\Souřadnice v JTSK se uvádějí v pořadí [Y, X]. Souřadnice <b>Y</b> je na celém našem území "
      "<b>menší</b> než souřadnice <b>X</b> a nejdou tak zaměnit.",
      "Geodetické\\Úhly\\Formát zobrazení úhlů (stupně, grady, radiány) se nastavuje v uživatelském nastavení a "
      "platí pro všechny dialogy.",
      "Geodetické\\Přesnost\\Souřadnice se ukládají s přesností na milimetry; zobrazená přesnost se volí ve formátu "
      "souřadnic stavového řádku.",
      "Geodetické\\Převody\\Souřadnice WGS 84 z přijímače GPS převádí program do JTSK sám; hledat lze i zadáním "
      "zeměpisné šířky a délky (Vyhledat, Vyhledat souřadnici).",
      // Uliční síť
      "Uliční síť\\Pasport komunikací\\Úseky uliční sítě nesou údaje pasportu komunikací; klikněte na úsek v režimu "
      "identifikace a zobrazí se jejich přehled.",
      "Uliční síť\\Nepojmenované ulice\\Úseky bez názvu ulice se v seznamech řadí na konec; jejich název lze doplnit "
      "v editaci úseku.",
      // Nastavení zobrazení
      "Nastavení zobrazení\\Pořadí\\Pořadí kreslení vrstev změníte přetažením v okně zobrazení vrstev; vrstva nahoře "
      "se kreslí poslední.",
      "Nastavení zobrazení\\Hromadné nastavení\\Více položek v okně zobrazení vrstev lze vybrat najednou a přepnout "
      "jejich kreslení jedním kliknutím.",
      "Nastavení zobrazení\\Vynucené nastavení\\Administrátor může vynutit zobrazení některých vrstev; taková "
      "nastavení nelze v uživatelském nastavení změnit.",
      // Tvorba a editace
      "Tvorba a editace\\Zpět\\Poslední úpravy grafiky lze vrátit příkazem <b>Zpět</b> (Ctrl+Z) až do uložení "
      "výkresu.",
      "Tvorba a editace\\Schránka\\Grafické objekty lze kopírovat přes schránku mezi výkresy i mezi dvěma spuštěnými "
      "programy.",
      "Tvorba a editace\\Průhlednost barev\\Každá barva výplně i čáry může mít vlastní průhlednost; podklad pod "
      "plochou pak zůstane vidět.",
      "Tvorba a editace\\Plovoucí nabídka\\Pravé tlačítko myši nad objektem otevře nabídku příkazů, které se "
      "k vybranému objektu hodí.",
      "Tvorba a editace\\Vybrané objekty lze seskupit do skupiny, která se pak vybírá, posouvá a kopíruje jako jeden "
      "objekt.",
      "Tvorba a editace\\Zvláštní tvary (oblouky, elipsy, kóty) mají vlastní editor; otevře se dvojklikem na objekt.",
      "Tvorba a editace\\Vlastní tlačítka pro tvorbu objektů s předem nastaveným vzhledem si přidáte do panelu "
      "nástrojů v nastavení tvorby.",
      // Dokumentace
      "Dokumentace\\Formáty\\K objektům lze připojit obrázky, dokumenty PDF i jiné soubory; obrázky se zobrazí přímo "
      "v bublinové nápovědě mapy.",
      "Dokumentace\\Velikost obrázků\\Velké fotografie před připojením zmenšete; databáze roste a jejich načítání "
      "zdržuje.",
      // Tisk
      "Tisk\\Transparentní barvy\\Některé tiskárny neumí průhledné barvy; zapněte v nastavení tisku tisk přes "
      "bitmapu.",
      // Nastavení
      "Nastavení\\Hromadné nastavení\\Nastavení lze uložit jako šablonu a nabídnout ji dalším uživatelům.",
      "Nastavení\\Uložení\\Nastavení se ukládá při odhlášení; příkazem <b>Uložit nastavení</b> je uložíte hned.",
      "Nastavení\\Nástrojové panely\\Panely nástrojů lze přesouvat, skrývat a doplňovat vlastními tlačítky; pravé "
      "tlačítko myši nad panelem nabídne jejich seznam.",
      "Nastavení\\Uložené pohledy\\Uložené pohledy patří k nastavení uživatele a lze je předat jiným uživatelům "
      "exportem do souboru.",
      // Výběr
      "Výběr\\Do hloubky\\Opakované kliknutí na stejné místo vybírá postupně objekty, které leží pod sebou.",
      "Výběr\\Kombinace\\Se stisknutou klávesou <b>Shift</b> se objekty k výběru přidávají, s klávesou <b>Ctrl</b> "
      "se z něj odebírají.",
      "Výběr\\Vyhledat\\Text zapsaný do panelu hledání se vyhledá ve všech vrstvách, které to v nastavení "
      "vyhledávání mají povoleno.",
      // Seznamy
      "Seznamy\\Pozice\\V seznamu záznamů ukáže dvojklik na řádek objekt v mapě.",
      "Seznamy\\Kódování číselníkových položek\\Ve sloupci číselníkové položky se zobrazuje její text; kód zobrazíte "
      "v nastavení sloupců seznamu.",
      "Seznamy\\Grafický ořez\\Seznam lze omezit na objekty ve výřezu mapového okna nebo uvnitř vybrané plochy.",
      "Seznamy\\Analýza položek\\Analýza položek spočítá četnosti hodnot vybraného sloupce a výsledek lze "
      "exportovat.",
      // Obecné
      "Obecné\\Stavový řádek\\Stavový řádek ukazuje souřadnice kurzoru; kliknutím na ně se přepne formát JTSK a "
      "WGS 84.",
      "Obecné\\Křížový test\\Křížový test ověří, že grafické objekty a záznamy v tabulkách odpovídají jedny druhým.",
      // Číselníky
      "Číselníky\\Třídění\\Položky číselníku se v nabídkách řadí podle pořadí zadaného v číselníku, ne podle "
      "abecedy.",
      "Číselníky\\Pořadí\\Pořadí položek číselníku změníte přetažením v editoru číselníku.",
      "Číselníky\\Větvení\\Větvené číselníky nabízejí po výběru nadřazené položky jen položky, které k ní patří.",
      // Hesla
      "Hesla\\Nikomu neříkat\\Své heslo nikomu nesdělujte, ani administrátorovi; ten je ke své práci nepotřebuje.",
      "Hesla\\Nezapisovat\\Heslo si nikam nezapisujte, zvlášť ne na papírek u počítače.",
      "Hesla\\Originální\\Nepoužívejte stejné heslo jako do jiných systémů.",
      "Hesla\\Klávesnice\\Pozor na přepnutou klávesnici a zapnutý Caps Lock: heslo rozlišuje velká a malá písmena.",
      "Hesla\\Čeština\\Písmena s diakritikou se na různých klávesnicích píší různě; v hesle je raději nepoužívejte.",
      "Hesla\\Bezpečnost\\Dobré heslo je dlouhé a kombinuje písmena, číslice a další znaky.",
      "Hesla\\Nepřenášet\\Po práci se odhlaste nebo program zamkněte, aby pod vaším jménem nepracoval nikdo jiný.",
      "Hesla\\Zapomenuté\\Při zapomenutí hesla může administrátor heslo vymazat (aniž by jej znal) a při prvním "
      "přihlášení uživatele se zadá nové heslo.",
  };
  return hints;
}

}  // namespace korvi
