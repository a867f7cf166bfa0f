cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[uint(int(a) >> (1729903995u & 31)) & 3] = (~(int(d) < int(id) ? uniforms[2].z : d));
  { precise uint t = (c << (id & 31)); a += t; }
  [branch] if (int((v / (4294967295u | 1))) >= int((u - 3147775887u))) {
    c += array[c & 3];
    [branch] if ((uniforms[2].z | 2192488644u) < v) {
      { precise uint t = uint(min(int(uint(int(c) >> (v & 31))), int(c))); c ^= t; }
      [branch] if (int((uniforms[0].z + u)) >= int(uint(int(v) >> (4294967280u & 31)))) {
        a += (uint(int(id) >> (2729453100u & 31)) >> (1226018968u & 31));
        { precise uint t = b; b += t; }
      }
      c = b;
    }
    b ^= uint(int(max(c, a)) >> ((b - 4066482519u) & 31));
    [branch] if (int((int(a) >= int(a) ? id : b)) >= int((b + 474674687u))) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint t = b; b = c; c = t; }
        [branch] if (int(uint(max(int(v), int(u)))) >= int((v % (uniforms[0].z | 2)))) { c += ((id | c) >> (3179724843u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v ^= uint(min(int(min(v, 16777215u)), int((countbits(u)))));
      } }
      d = (array[b & 3] - 3434716448u);
      [branch] if (u >= (v & 4294967280u)) {
        { precise uint t = array[c & 3]; d = t; }
        a += id;
        { uint t = a; a = b; b = t; }
        c = max((a - id), 1114891997u);
      } else {
        b += ((a - u) / (1515238836u | 1));
        b = ((c ^ u) + c);
      }
    } else {
      [branch] if (u < (id < d ? b : uniforms[3].z)) {
        a ^= uint(max(int((id + 3545041956u)), int(5u)));
        { uint t = d; d = c; c = t; }
        a ^= d;
      }
    }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (min(i0, 4142264241u) < u) { c ^= ((firstbithigh(d)) * array[c & 3]); continue; }
    [branch] if ((d - 641u) >= uint(max(int(b), int(2435355671u)))) {
      [forcecase] switch (max(uniforms[0].z, u) & 7) {
      case 7: {
        u = min((i0 + u), uint(int(uniforms[3].z) >> (u & 31)));
        { precise uint t = a; c ^= t; }
        break;
      }
      case 3: {
        v += i0;
        c = (min(a, a) - (b | 3352982280u));
        break;
      }
      case 0: {
        v ^= min((v | i0), (uint(abs(int(v)))));
        { precise uint t = uint(max(int((countbits(a))), int(uniforms[b & 3].w))); c = t; }
        break;
      }
      case 6: {
        [branch] if ((id & 3) != ((id * id) & 3)) { break; }
        break;
      }
      }
      [branch] if (int((id | d)) < int((d + a))) { { precise uint t = ((b / (d | 1)) + uniforms[0].z); d = t; } break; }
      u = ((~uniforms[2].z) | min(uniforms[2].z, 65535u));
      [forcecase] switch (uint(int(id) >> (2000785836u & 31)) & 7) {
      case 7: {
        { precise uint t = (uint(asfloat(a)) - max(id, 3101388471u)); a = t; }
        a += b;
        break;
      }
      case 4: {
        [branch] if (((uniforms[uniforms[2].z & 3].w ^ uniforms[3].z) & 1) == 0) { c += ((d + i0) % (b | 2)); break; }
        break;
      }
      case 3: {
        c += (id & (d & 100784585u));
        break;
      }
      case 5: {
        d = u;
        break;
      }
      default: {
        [branch] if (((firstbitlow(a)) & 3) != (array[i0 & 3] & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = ((id - 4238300914u) / ((int(b) >= int(a) ? id : a) | 1)); b += t; }
        break;
      }
      case 1: {
        c += b;
        d = (id + (i0 ^ b));
        break;
      }
      }
    }
    [branch] if (uniforms[3].z < (int(u) < int(v) ? v : u)) {
      b = uint(int(uint(int(d) >> (id & 31))) >> (3072458709u & 31));
      [branch] if ((id & 7) < 2) { break; }
      [branch] if (((array[id & 3] ^ (id >> (a & 31))) & 1) == 0) { break; }
      [branch] if (((uniforms[2].z | 32u) & 3) != (uniforms[3].z & 3)) { a ^= c; continue; }
    } else {
      [branch] if ((i0 & u) >= (i0 ^ i0)) { d ^= ((d >> (4294967280u & 31)) >> (1886126590u & 31)); break; }
      d ^= max((id - u), 755701756u);
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        a += ((id % (c | 2)) - 65u);
        u ^= ((uniforms[2].z % (i0 | 2)) - (-u));
        a ^= (c >> ((v / (65535u | 1)) & 31));
        [branch] if ((((d >> (c & 31)) ^ (a * d)) & 1) == 0) { break; }
      } }
    }
  } }
  [branch] if (int((d << (v & 31))) < int(a)) {
    c += (int(uint(int(id) >> (c & 31))) < int((reversebits(a))) ? d : (firstbithigh(uniforms[2].z)));
    b ^= c;
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [forcecase] switch ((-a) & 7) {
      default: {
        [branch] if (uint(min(int(c), int(a))) < ((a & 3) != (a & 3) ? d : b)) { break; }
        d = (int(id) < int(uint(max(int(d), int(31u)))) ? (c * 2147483647u) : b);
        break;
      }
      case 0: {
        v ^= uint(int((reversebits(u))) >> (149809590u & 31));
        break;
      }
      case 1: {
        v += ((v & i0) / ((int(v) < int(uniforms[0].z) ? u : u) | 1));
        [branch] if (((id ^ 16777215u) & 3) != (uint(min(int(b), int(a))) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 5: {
        { precise uint t = c; a = t; }
        break;
      }
      case 6: {
        [branch] if (int((~v)) >= int(max(u, u))) { break; }
        break;
      }
      }
    } }
    [forcecase] switch (id & 7) {
    case 1:
    case 2:
    case 6: {
      { precise uint t = ((b * c) / ((firstbitlow(c)) | 1)); c += t; }
      break;
    }
    case 0: {
      { uint t = d; d = c; c = t; }
      array[d & 3] = id;
      break;
    }
    case 5: {
      c += u;
      [branch] if (int(uint(int(b) >> (3861548211u & 31))) < int((c ^ id))) {
        { precise uint t = (asuint(clamp((float(id & 0xFFFF) * 0.25), -1e30, 1e30)) | 495692968u); c += t; }
        { precise uint t = (firstbithigh((b + 16777215u))); d ^= t; }
        v += uint(max(int((v + 2170042841u)), int(7u)));
        [branch] if (int((u ^ v)) >= int((u ^ v))) { u += uint(max(int((((v ^ uniforms[0].z) & 1) == 0 ? uniforms[3].z : u)), int(min(uniforms[1].z, u)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        { precise uint t = (max(2.5e9, 1e30) != (ceil(asfloat(b))) ? id : 3954420996u); b = t; }
        d ^= uint(int((b << (831453190u & 31))) >> (min(d, 377211092u) & 31));
      }
      break;
    }
    default: {
      b ^= uint(min(int(((c & 3) != (a & 3) ? id : a)), int((uint(abs(int(a)))))));
      array[d & 3] = ((uint(abs(int(c)))) | 2028194087u);
      break;
    }
    }
  } else {
    [branch] if (uniforms[3].z >= (v / (uniforms[1].z | 1))) {
      array[a & 3] = uint(int(((id & 7) < 4 ? d : id)) >> ((firstbitlow(v)) & 31));
      [branch] if (int(max(uniforms[0].z, 3380053436u)) >= int((uniforms[1].z ^ uniforms[2].z))) {
        v ^= ((uniforms[3].z >> (0u & 31)) % (2688181175u | 2));
        a = (uint(abs(int((id - b)))));
        d = ((v | a) < (b * 3384169919u) ? (id << (id & 31)) : max(b, v));
      }
      b ^= d;
    } else {
      a = (uint(max(int(a), int(d))) | ((id & 7) < 2 ? d : id));
      c ^= ((c / (u | 1)) << (876539655u & 31));
      [branch] if (((v << (3754771968u & 31)) & 3) != (v & 3)) { { precise uint t = (-0.0 >= (float(v) - 1e-3) ? d : 5u); d ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    a = (uint(abs(int(array[id & 3]))));
    u = u;
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 23) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 37) % 42];
  result[id] = r;
}
