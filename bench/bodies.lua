-- wrk: GET /product?wh=00 with a body of a megabyte, of the Content-Type named by TYPE
-- (a form, whose parameters the server reads, or bytes it passes over).
wrk.method = "GET"
wrk.path = "/product?wh=00"
wrk.headers["Content-Type"] = os.getenv("TYPE")
-- the form's first parameter is the warehouse the query names too: both build the same list
wrk.body = "wh=00&pad=" .. string.rep("x", 1024 * 1024 - 10)
