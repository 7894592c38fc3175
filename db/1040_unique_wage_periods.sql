-- A month has one wage period. Twins stored before (a start month chosen
-- before the stored periods, then the year after it created again) become
-- the oldest row of their month, with the state of all its copies: posted
-- when a copy was posted, current when a copy was current and none posted,
-- and the begin date of the copy in use (current, else posted, else the
-- newest). Nothing refers to a period by its id: wage rows name the year
-- and month.
UPDATE AccountMonth SET
    intIsPost = (SELECT max(coalesce(d.intIsPost, 0)) FROM AccountMonth d
                 WHERE d.intAccountYear = AccountMonth.intAccountYear
                   AND d.intAccountPeriod = AccountMonth.intAccountPeriod),
    intIsThis = CASE WHEN (SELECT max(coalesce(d.intIsPost, 0)) FROM AccountMonth d
                           WHERE d.intAccountYear = AccountMonth.intAccountYear
                             AND d.intAccountPeriod = AccountMonth.intAccountPeriod) = 1 THEN 0
                ELSE (SELECT max(coalesce(d.intIsThis, 0)) FROM AccountMonth d
                      WHERE d.intAccountYear = AccountMonth.intAccountYear
                        AND d.intAccountPeriod = AccountMonth.intAccountPeriod) END,
    dtmBeginDate = (SELECT d.dtmBeginDate FROM AccountMonth d
                    WHERE d.intAccountYear = AccountMonth.intAccountYear
                      AND d.intAccountPeriod = AccountMonth.intAccountPeriod
                    ORDER BY coalesce(d.intIsThis, 0) DESC, coalesce(d.intIsPost, 0) DESC, d.intID DESC
                    LIMIT 1)
WHERE intID IN (SELECT min(intID) FROM AccountMonth
                WHERE intAccountYear IS NOT NULL AND intAccountPeriod IS NOT NULL
                GROUP BY intAccountYear, intAccountPeriod HAVING count(*) > 1);
DELETE FROM AccountMonth
WHERE intAccountYear IS NOT NULL AND intAccountPeriod IS NOT NULL
  AND intID NOT IN (SELECT min(intID) FROM AccountMonth
                    WHERE intAccountYear IS NOT NULL AND intAccountPeriod IS NOT NULL
                    GROUP BY intAccountYear, intAccountPeriod);
DROP INDEX IF EXISTS IX_AccountMonth_Period;
CREATE UNIQUE INDEX IF NOT EXISTS UX_AccountMonth_Period ON AccountMonth (intAccountYear, intAccountPeriod);
