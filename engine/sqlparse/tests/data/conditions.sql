-- Filter, check and calculated-column conditions as the browsers, the filter wizard and table
-- definitions keep them: each is wrapped into one SELECT block and parsed as that alone.
----
Obvod > 100
----
Druh LIKE 'Tilia%' IGNORE CASE AND (Vyska BETWEEN 5 AND 20 OR Vyska IS NULL)
----
Oblast IN (1, 2, 3) AND NOT Chranen
----
ID IN (SELECT Objekt FROM Udrzba WHERE Termin >= DATE '2024-01-01')
----
EXISTS (SELECT * FROM Udrzba u WHERE u.Objekt = x.ID)
----
Vysadba >= CURRENT_DATE - INTERVAL '30' DAY
----
Cena >= 0
----
COALESCE(Poznamka, '') <> ''
----
UPPER(Druh) % 'AC'
----
Stav = ? AND Oblast = :oblast
----
Druh SIMILAR TO '(Acer|Tilia)%'
----
CASE WHEN Obvod > 100 THEN TRUE ELSE FALSE END
----
Obvod * 3.14159 / 100 > 2
----
CHAR_LENGTH(TRIM(Poznamka)) > 0
----
ID IN (SELECT Objekt FROM Udrzba) ORDER BY Druh
