cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u ^= (int((int(v) >= int(v) ? u : u)) < int(raw.Load((u & 63) * 4)) ? u : v);
  a ^= (int(a) < int((v & d)) ? (id << (694756987u & 31)) : (a * 3004246525u));
  v ^= uint(int(source[v % 42].w) >> (16777215u & 31));
  c = ((id ^ b) & (b - c));
  [forcecase] switch ((((id ^ d) & 1) == 0 ? b : c) & 7) {
  case 4: {
    v = v;
    break;
  }
  case 1: {
    b ^= min(d, 1638393848u);
    b += typed[b & 63];
    break;
  }
  case 5: {
    a ^= uniforms[2].z;
    break;
  }
  case 0: {
    { uint t = c; c = a; a = t; }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (uint(int(b) >> (4294967295u & 31)) < (d * 2752747838u)) {
        array[a & 3] = ((-d) & 16777215u);
      } else {
        [branch] if (uint(max(int(id), int(d))) >= c) { break; }
        b ^= ((~uniforms[0].z) >= uint(int(b) >> (3034225987u & 31)) ? (reversebits(d)) : d);
        c ^= ((a + c) / ((u & a) | 1));
      }
      [branch] if (uint(max(int(uniforms[1].z), int(1263995304u))) >= a) { continue; }
      [branch] if (int(b) < int(id)) {
        c += uniforms[2].z;
      } else {
        b = uint(int(uniforms[b & 3].w) >> (((v & 3) != (c & 3) ? i0 : id) & 31));
      }
    } }
    break;
  }
  case 6: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      c += min(c, (b << (4294967295u & 31)));
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        d ^= (b << (3u & 31));
        { precise uint t = (uint(int(a) >> (id & 31)) + (c & id)); a ^= t; }
        c = ((int(c) >= int(i0) ? d : id) - ((id & 7) < 2 ? a : b));
      } }
      [branch] if (int(uniforms[uniforms[0].z & 3].w) >= int(u)) {
        [branch] if ((min(id, 32u) & 3) != (uint(min(int(v), int(a))) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = d; d = a; a = t; }
        { precise uint t = (uint(int(b) >> (5u & 31)) >> ((a / (3074728759u | 1)) & 31)); b += t; }
        a = ((d - v) ^ array[b & 3]);
      }
      c = ((id / (id | 1)) & 16777215u);
    } }
    break;
  }
  }
  d ^= min((b << (d & 31)), uint(min(int(d), int(4220534298u))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = (((countbits(v)) & 3) != (c & 3) ? ((id & 7) < 3 ? id : id) : (v % (2599701231u | 2))); c += t; }
  d += (countbits(d));
  a ^= ((a ^ 4294967295u) / (a | 1));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((id & 7) < 4) { break; }
    [forcecase] switch (typed[uniforms[0].z & 63] & 7) {
    default: {
      [branch] if (array[d & 3] < a) {
        { uint t = c; c = d; d = t; }
      } else {
        c = min((d < d ? uniforms[0].z : b), (int(a) < int(i0) ? b : v));
      }
      [forcecase] switch (uniforms[i0 & 3].w & 7) {
      case 0: {
        { uint t = d; d = b; b = t; }
        break;
      }
      default: {
        b ^= d;
        break;
      }
      case 6: {
        [branch] if (((a | 4143721314u) & 3) != ((b >> (c & 31)) & 3)) { a = d; break; }
        break;
      }
      case 5: {
        [branch] if (int(u) >= int(((i0 & 3) != (i0 & 3) ? v : u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((id & 7) < 3) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 1:
      case 3: {
        u ^= (uint(min(int(u), int(u))) % ((uniforms[3].z >= i0 ? v : i0) | 2));
        break;
      }
      }
      break;
    }
    case 7: {
      [branch] if (d >= a) { break; }
      break;
    }
    case 0: {
      { precise uint t = (d << ((firstbithigh(i0)) & 31)); d ^= t; }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        d = (~((a & 3) != (c & 3) ? uniforms[0].z : b));
        [branch] if (int((uniforms[0].z >= v ? i0 : i0)) < int((i1 ^ u))) { { precise uint t = (int(max(uniforms[0].z, 749828546u)) < int(a) ? (v % (16u | 2)) : b); d = t; } continue; }
      } }
      break;
    }
    }
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      array[(a * 2979390552u) & 3] = (int(max(a, 65u)) >= int((a * id)) ? uint(int(c) >> (uniforms[1].z & 31)) : uint(int(id) >> (23754214u & 31)));
      [branch] if (int((((v ^ d) & 1) == 0 ? d : id)) >= int(c)) { break; }
      b = v;
      d += (reversebits(uint(min(int(c), int(a)))));
    } }
  } }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { precise uint t = d; c ^= t; }
    [branch] if (int((int(v) < int(id) ? c : d)) < int((i0 / (b | 1)))) { array[id & 3] = uint(max(int(uint(min(int(u), int(id)))), int(3840020133u))); break; }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if ((u >= i1 ? i0 : uniforms[1].z) >= v) { break; }
      [branch] if ((uniforms[a & 3].w & 3) != ((b % (2147483648u | 2)) & 3)) {
        [branch] if (((v - i0) & 3) != (uniforms[2].z & 3)) { { precise uint t = (max(0.5, (float(id & 0xFFFF) * 0.25)) > (float(int(v)) * 1e-3) ? a : 2154454998u); c = t; } break; }
        [branch] if (int(min(u, 4294967280u)) >= int(uniforms[0].z)) { break; }
        d ^= (uint(abs(int(array[i1 & 3]))));
      } else {
        a += ((b & 2399895467u) * 16u);
        b += (c + 3782301822u);
        { uint t = b; b = c; c = t; }
        { precise uint t = min(asuint(clamp(float(int(i0)), -1e30, 1e30)), (a ^ 2920175109u)); d ^= t; }
      }
      [branch] if ((d + 399999827u) >= ((id & 7) < 6 ? c : i0)) {
        c += id;
        [branch] if (int(uint(int(b) >> (id & 31))) < int((d >= c ? b : i0))) { { precise uint t = c; d ^= t; } break; }
      }
      array[(b - 3795205058u) & 3] = ((b - i0) * (countbits(c)));
    } }
    c += uint(int((b | 368374780u)) >> ((firstbithigh(b)) & 31));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
