SELECT UPPER(Druh), LOWER(Druh), Db.Stromy.ID, Stromy.*, ABS(-1), NOW() FROM Db.Stromy WHERE UPPER(Druh) % 'AC' AND Druh %% 'X'
