// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= (((b ^ (v ^ 0u)) & 1) == 0 ? uint(int(b) >> (1923546510u & 31)) : d);
  [branch] if ((((countbits(c)) ^ d) & 1) == 0) {
    [forcecase] switch ((uniforms[2].z / (u | 1)) & 7) {
    case 5: {
      array[(u << (1553250481u & 31)) & 3] = (id / (32u | 1));
      break;
    }
    case 3: {
      { precise uint t = (min((float(int(v)) + -1.0), min(float(u), (float(a & 0xFFFF) * 0.25))) == (trunc((float(v) + float(int(d))))) ? c : 1194288439u); d += t; }
      { uint t = d; d = b; b = t; }
      break;
    }
    default: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c += b;
        v ^= (~(v + 641u));
      } }
      { precise uint t = uint(min(((asfloat(a) - float(c)) * (abs(1e30)) + (saturate(float(b)))), (float(b & 0xFFFF) * 0.25))); d += t; }
      break;
    }
    case 1: {
      v ^= uint(int((uniforms[1].z ^ u)) >> (3u & 31));
      break;
    }
    case 6: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { precise uint t = uint((frac(abs(asfloat(u))))); c += t; }
        array[(id >> (a & 31)) & 3] = (countbits((id * a)));
        b ^= (countbits(array[a & 3]));
        array[uint(int(d) >> (id & 31)) & 3] = max(uniforms[d & 3].w, 1801175023u);
      } }
      break;
    }
    case 0: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint t = d; d = b; b = t; }
        { uint t = a; a = c; c = t; }
      } }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c += b;
        [branch] if (int(uint(max(int(uniforms[0].z), int(2201367996u)))) >= int((int(i0) >= int(u) ? u : uniforms[1].z))) { continue; }
        { uint t = d; d = c; c = t; }
        d = (((b ^ min(d, a)) & 1) == 0 ? max(a, 31u) : c);
      } }
      break;
    }
    }
    [branch] if ((((c < a ? b : c) ^ array[b & 3]) & 1) == 0) {
      [branch] if ((c + id) < id) {
        array[(d / (v | 1)) & 3] = array[b & 3];
      } else {
        { precise uint t = asuint(clamp((floor(((float(u & 0xFFFF) * 0.25) * 2.5e9 + (float(u & 0xFFFF) * 0.25)))), -1e30, 1e30)); b = t; }
        array[uint(min(int(uniforms[0].z), int(id))) & 3] = (firstbitlow((uniforms[3].z & a)));
        b = ((d * 7u) ^ 3520788960u);
        array[min(a, b) & 3] = ((d & 3713119721u) >= (c + uniforms[1].z) ? (id % (641u | 2)) : c);
      }
      array[(d << (16u & 31)) & 3] = (d % (0u | 2));
      array[(reversebits(b)) & 3] = c;
      c ^= uint(min(int(b), int(uint(int(d) >> (id & 31)))));
    } else {
      v = v;
      array[max(d, u) & 3] = uint(int((d - 1788490157u)) >> (4031992058u & 31));
    }
  } else {
    a += (id << ((id >> (3074756348u & 31)) & 31));
    d ^= ((array[id & 3] & 3) != ((id + 31u) & 3) ? (d ^ a) : (u % (uniforms[1].z | 2)));
    b = a;
  }
  { precise uint t = ((v & 1663881444u) / (765625858u | 1)); a += t; }
  a ^= (reversebits(uint(min(int(id), int(id)))));
  [branch] if (int(v) < int((uniforms[0].z - 2779859354u))) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if (((i0 ^ (i0 & i1)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      [branch] if (int((uniforms[2].z | u)) >= int(uint(min(int(v), int(3401144013u))))) {
        [branch] if (int(uint(max(int(c), int(d)))) < int(min(c, b))) { continue; }
        a += ((b + a) ^ b);
        v = min((v + uniforms[0].z), i0);
        [branch] if (((uint(max(int(d), int(i0))) ^ d) & 1) == 0) { c ^= ((i0 >> (v & 31)) % ((uniforms[2].z >= b ? c : id) | 2)); break; }
      }
    } }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (i0 >= (uniforms[0].z / (i0 | 1))) {
        d ^= ((v ^ id) * uint(max(int(id), int(2036472303u))));
        b ^= id;
        b += v;
        [branch] if (min(v, i0) >= (uniforms[2].z << (4294967295u & 31))) { v = v; continue; }
      }
      [branch] if (int((a + 3443598019u)) < int(array[c & 3])) { continue; }
    } }
    c += (b | (id >> (d & 31)));
    v += uniforms[min(uniforms[3].z, 3321271808u) & 3].w;
  }
  c ^= (array[id & 3] >> (min(c, a) & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
