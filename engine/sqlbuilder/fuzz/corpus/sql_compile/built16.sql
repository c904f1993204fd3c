SELECT * FROM Stromy s JOIN (SELECT Objekt FROM Udrzba) u ON u.Objekt = s.ID
