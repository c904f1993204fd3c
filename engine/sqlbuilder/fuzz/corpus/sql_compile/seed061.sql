CREATE PROCEDURE P4() BEGIN
  REPEAT
    SET i = i + 1;
    DELETE FROM Fronta WHERE ID = i;
  UNTIL i > 10 END REPEAT;
  TRY
    INSERT INTO Log (Zprava) VALUES ('x');
    SIGNAL 'chyba ' || CAST(i AS VARCHAR(10));
  CATCH TRUE
    LOGMESSAGE('zachyceno');
  CATCH ERROR_CODE() = 10241
  END;
  TRY
    UPDATE Fronta SET Stav = 1;
  CATCH FALSE
    ROLLBACK;
  END;
  EXECUTE IMMEDIATE 'DELETE FROM Fronta';
  CALL Data.Prepocet(1, ?, ?, NULL);
  CALL P1();
  Data.Uklid(1, 2);
  Uklid();
  RETURN;
END