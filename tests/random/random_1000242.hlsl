// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { precise uint t = (float(a) == ((float(c) - float(int(uniforms[2].z))) * float(b)) ? i0 : 503559877u); c = t; }
    { precise uint t = uint((ceil(max(float(id), float(c))))); d ^= t; }
  } }
  { uint t = b; b = c; c = t; }
  [forcecase] switch ((u << (1340916548u & 31)) & 7) {
  case 3: {
    [branch] if (((((v ^ v) & 1) == 0 ? v : uniforms[2].z) & 3) != (v & 3)) {
      b += max((uniforms[0].z / (b | 1)), (u % (v | 2)));
      { uint t = d; d = a; a = t; }
    } else {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        a += (firstbithigh((firstbithigh(c))));
        a += (uint(max(int(u), int(id))) >> ((-a) & 31));
      } }
      d += uint(max(int((countbits(id))), int((firstbithigh(uniforms[0].z)))));
      { precise uint t = uint(max(((float(a) * float(int(d))) * min(float(d), float(id)) + float(c)), 65536.0)); d += t; }
    }
    break;
  }
  case 0: {
    [forcecase] switch (c & 7) {
    case 2: {
      { uint t = a; a = b; b = t; }
      d = array[d & 3];
      break;
    }
    case 5: {
      a ^= a;
      a = (((uint(max(int(b), int(0u))) ^ d) & 1) == 0 ? (d + id) : (countbits(v)));
      break;
    }
    case 3: {
      v += (~(u << (65u & 31)));
      [branch] if ((id & 7) < 6) {
        a += ((uint(abs(int(d)))) * (b >> (65535u & 31)));
        c ^= b;
      } else {
        v += ((uniforms[0].z < v ? uniforms[2].z : u) ^ 4289702099u);
        c = max((a << (2425419526u & 31)), uint(max(int(id), int(id))));
        { precise uint t = (min((asfloat(d) + float(int(a))), asfloat(id)) == ((ceil(float(int(id)))) - (trunc(float(id)))) ? b : 121432426u); b += t; }
        a ^= (reversebits(array[v & 3]));
      }
      break;
    }
    case 7:
    case 6: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        v += uint(int((v << (v & 31))) >> (2147483648u & 31));
        [branch] if (((c | c) & 3) != ((id >> (d & 31)) & 3)) { d = ((id & 7) < 3 ? (id & id) : array[a & 3]); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      break;
    }
    }
    break;
  }
  default: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      c = (int((b & d)) >= int((~c)) ? uniforms[b & 3].w : (int(d) < int(d) ? c : b));
      u += uint(int((v >> (0u & 31))) >> (3878270936u & 31));
      [branch] if ((((~uniforms[2].z) ^ (countbits(u))) & 1) == 0) { d ^= c; break; }
    } }
    [branch] if (int(uniforms[a & 3].w) < int((uint(abs(int(a)))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  }
  [forcecase] switch ((a % (c | 2)) & 7) {
  case 3: {
    [branch] if ((v + uniforms[2].z) >= (v | u)) {
      array[(b << (65u & 31)) & 3] = (((firstbitlow(uniforms[1].z)) & 3) != ((c + a) & 3) ? array[a & 3] : (a + 1521331506u));
    } else {
      [branch] if ((a - d) >= array[c & 3]) {
        c = uint(max(int(min(u, 4195425959u)), int((d << (7u & 31)))));
        { precise uint t = uint(int(float(int(c)))); b += t; }
        [branch] if (uint(max(int(uniforms[1].z), int(3u))) >= max(uniforms[3].z, uniforms[0].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c += b;
      }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        c ^= array[(a | c) & 3];
        array[(firstbitlow(c)) & 3] = min(a, (~id));
        { precise uint t = (2.5e9 <= min((65536.0 * float(int(id))), 1e30) ? b : 64u); d += t; }
        [branch] if (int((id | a)) < int(uint(min(int(a), int(i0))))) { u ^= ((u * 3121480064u) < (u % (65u | 2)) ? uint(min(int(i0), int(i0))) : (v & 16777215u)); continue; }
      } }
      [forcecase] switch ((u | v) & 7) {
      default: {
        array[uint(int(d) >> (c & 31)) & 3] = (c + (id % (3u | 2)));
        a += ((id + v) + a);
        break;
      }
      case 6: {
        { precise uint t = uint(min(int((id < d ? b : b)), int(c))); b ^= t; }
        array[(a << (b & 31)) & 3] = (d / (uint(int(a) >> (c & 31)) | 1));
        break;
      }
      case 4: {
        c ^= c;
        break;
      }
      case 5: {
        u ^= uniforms[(~u) & 3].w;
        break;
      }
      case 7:
      case 1: {
        { precise uint t = (float(int(a)) != (0.5 * float(d)) ? a : 3964059925u); c += t; }
        break;
      }
      }
      v = ((uniforms[2].z / (u | 1)) % ((v & uniforms[3].z) | 2));
    }
    b ^= (-c);
    break;
  }
  case 2: {
    d ^= min((v + 1356064953u), 3116337821u);
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int((uniforms[2].z / (2908395105u | 1))) >= int((v & v))) { break; }
      [branch] if ((id & 7) < 5) { continue; }
      { precise uint t = (max(((float(b & 0xFFFF) * 0.25) + (float(a & 0xFFFF) * 0.25)), ((float(b & 0xFFFF) * 0.25) * 1e30 + float(int(c)))) == (floor(max(1e-3, float(int(b))))) ? id : 255u); c = t; }
    } }
    break;
  }
  case 1: {
    { uint t = d; d = c; c = t; }
    break;
  }
  case 7: {
    { precise uint t = ((~a) << (2897374490u & 31)); b ^= t; }
    array[(u + b) & 3] = uint(min(int(min(uniforms[0].z, c)), int(2147483647u)));
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
