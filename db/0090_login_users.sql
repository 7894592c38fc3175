-- Roles of the operators. Rights do not depend on roles; the user list shows
-- the role's name. bitRoleProp is false for the built-in system roles; new
-- users get role 3.
CREATE TABLE BasicData_UserRole (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrName TEXT,
    bitIsShow INTEGER DEFAULT 0,
    bitRoleProp INTEGER DEFAULT 0
);

INSERT INTO BasicData_UserRole (intID, vhrName, bitIsShow, bitRoleProp) VALUES
    (1, '系统', 0, 0),
    (2, '系统管理员', 1, 0),
    (3, '操作员', 1, 1);

-- The built-in users of a new database (they cannot be opened in the user
-- editor nor disabled there).
--
-- 11 "管理员", the administrator, active and without a password (stored as an
-- empty text): as the only active user without a password it is logged in
-- at the first start without the login window. Its password is set with
-- "修改密码" on the navigation page.
--
-- 1 "系统", the system's own user, is disabled: it is never offered at the
-- login and nobody logs in as it. Its password hash is of a random secret
-- that was thrown away, so the row cannot be used to log in even if it were
-- enabled.
--
-- vhrPassword holds the libsodium Argon2id hash of the password
-- (crypto_pwhash_str), an empty text for no password; vhrPrompt, the answer
-- to the password question, is stored the same way. Neither is ever kept in
-- clear.
INSERT INTO BasicData_SysUser (intID, vhrCode, vhrName, vhrFullName, vhrDescribe, vhrPassword, vhrQuestion,
                               vhrPrompt, intUserRoleID, bitIsStoped, bitShowCost, vhrUserState) VALUES
    (1, '001', '系统', '系统', '系统默认用户',
     '$argon2id$v=19$m=65536,t=2,p=1$aU16rzXiGIulR/gQyVUo/w$e2EEUJKuNlHwyGR3fJ2gCXQ8qa9cEG0YQTa0thCOgM0',
     '', '', 1, 1, 1, '未登陆'),
    (11, '002', '管理员', '管理员', '系统默认用户', '', '', '', 2, 0, 1, '未登陆');

-- The administrator may use every module of the program.
INSERT INTO BasicData_UserPurview (intPurviewID, intUserID, bitRead, bitWrite, bitRefuse, bitWorkDesk)
    SELECT intID, 11, 1, 1, 0, 0 FROM BasicData_Purview WHERE bitIsEndLv = 1 ORDER BY vhrCode, intID;
