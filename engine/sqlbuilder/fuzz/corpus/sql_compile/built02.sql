SELECT s.ID, s.Druh AS "Druh stromu", u.Termin FROM Stromy s LEFT OUTER JOIN Udrzba u ON u.Objekt = s.ID AND u.Termin >= DATE '2024-01-01' WHERE s.Obvod BETWEEN 10 AND 200 OR NOT s.Chranen
