cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((v >> (1457947653u & 31)) & 7) {
  default: {
    array[(d ^ d) & 3] = ((id & 16777215u) % ((((id ^ a) & 1) == 0 ? c : u) | 2));
    [branch] if ((id & 7) < 5) { { precise uint t = typed[d & 63]; d ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 5: {
    a += uint(max(int((d << (64u & 31))), int((d << (64u & 31)))));
    break;
  }
  case 3: {
    { uint t = d; d = b; b = t; }
    a += (array[d & 3] << (2245550239u & 31));
    break;
  }
  }
  [branch] if ((id << (a & 31)) < max(a, c)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { precise uint t = d; a ^= t; }
    { precise uint t = ((b & 2u) % ((a - a) | 2)); c = t; }
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      [branch] if (i1 < min(u, 32u)) { a = (countbits((b >> (uniforms[1].z & 31)))); continue; }
      [branch] if (int((countbits(v))) >= int(uniforms[v & 3].w)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((((int(id) >= int(a) ? d : c) ^ a) & 1) == 0) { { precise uint t = b; a = t; } continue; }
      b ^= raw.Load(((b << (214587407u & 31)) & 63) * 4);
    } }
  } }
  [branch] if (int(b) < int((((d ^ c) & 1) == 0 ? c : b))) {
    { precise uint t = uint(asfloat(b)); a += t; }
    array[u & 3] = array[(b * 65535u) & 3];
  } else {
    a ^= id;
    [forcecase] switch ((uniforms[2].z & uniforms[1].z) & 7) {
    case 4: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        a += min((a >> (id & 31)), 2164194897u);
        { precise uint t = (array[id & 3] << (16777215u & 31)); d = t; }
        { uint t = b; b = a; a = t; }
        { precise uint t = (((c & uniforms[2].z) & 3) != ((a ^ 2911150520u) & 3) ? uint(min(int(c), int(id))) : a); d = t; }
      } }
      break;
    }
    default:
    case 3: {
      [branch] if ((id & 7) < 5) {
        { precise uint t = ((int(d) < int(v) ? a : b) < max(c, c) ? (a | id) : d); d = t; }
        d = (typed[a & 63] << ((c >> (d & 31)) & 31));
        array[uniforms[0].z & 3] = uint(int((c >= b ? uniforms[0].z : a)) >> (31u & 31));
        d += (((uint(int(id) >> (b & 31)) ^ (reversebits(id))) & 1) == 0 ? a : b);
      }
      [branch] if ((reversebits(id)) >= a) {
        a ^= d;
        b += raw.Load((c & 63) * 4);
        v = ((uint(max(int(v), int(v))) & 3) != (uniforms[1].z & 3) ? (v >> (v & 31)) : v);
        b ^= b;
      } else {
        v = uint(max(int(max(v, 3292155159u)), int(uniforms[uniforms[3].z & 3].w)));
        a ^= array[uint(min(int(a), int(uniforms[2].z))) & 3];
        { precise uint t = ((c >> (id & 31)) + uint(min(int(b), int(32u)))); b ^= t; }
        b = (uniforms[3].z / (b | 1));
      }
      break;
    }
    case 7: {
      { precise uint t = d; c += t; }
      break;
    }
    case 5: {
      array[(c % (d | 2)) & 3] = (c | (c << (d & 31)));
      break;
    }
    case 1: {
      c += (array[a & 3] ^ uniforms[3].z);
      break;
    }
    }
    d ^= id;
  }
  a += ((b + id) / (2873547907u | 1));
  a = v;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(b) < int((v + a))) {
    c = max(array[uniforms[1].z & 3], b);
  }
  [branch] if ((id & 7) < 5) {
    { precise uint t = uint(int(uint(int(c) >> (id & 31))) >> ((uint(abs(int(id)))) & 31)); a ^= t; }
    c ^= ((a / (id | 1)) | (a - d));
  }
  d = ((-a) / ((b / (1738183911u | 1)) | 1));
  a ^= b;
  u = uint(min(int(v), int(u)));
  { uint t = c; c = d; d = t; }
  a += typed[(d & a) & 63];
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(uniforms[2].z) >= int(uint(int(b) >> (450456632u & 31)))) {
    [branch] if (((d + b) & 3) != ((-c) & 3)) {
      d += (uint(max(int(a), int(3582675496u))) >> (641u & 31));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint t = a; a = b; b = t; }
        { precise uint t = (b * b); c += t; }
        { precise uint t = (a >> (588451693u & 31)); d ^= t; }
      } }
    }
    [forcecase] switch (uniforms[u & 3].w & 7) {
    case 0:
    case 2:
    case 1:
    default: {
      [forcecase] switch (uniforms[2].z & 7) {
      case 2:
      case 1: {
        b += (countbits(uint(int(a) >> (2988537134u & 31))));
        break;
      }
      }
      c = ((d << (d & 31)) / (4159237739u | 1));
      break;
    }
    case 3: {
      { precise uint t = d; b ^= t; }
      break;
    }
    }
  } else {
    [branch] if ((id & 7) < 6) {
      a += uint(min(int((c - 1081764132u)), int((d / (c | 1)))));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint t = d; d = a; a = t; }
        { precise uint t = min(d, typed[i0 & 63]); c = t; }
        c += array[uniforms[3].z & 3];
        c ^= ((a % (119770329u | 2)) | (a / (3600278658u | 1)));
      } }
      { precise uint t = ((id | b) % (16777215u | 2)); c += t; }
      a += uniforms[(c / (v | 1)) & 3].w;
    } else {
      d += min((b << (id & 31)), array[d & 3]);
      { precise uint t = uint(saturate(max(asfloat(c), (float(b & 0xFFFF) * 0.25))) * 255.0); b += t; }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { precise uint t = (a * (a + 1760286757u)); b = t; }
      } }
    }
    d += (int(c) < int((u ^ v)) ? uint(max(int(a), int(3359718185u))) : (int(c) < int(id) ? b : c));
    d += uniforms[(-b) & 3].w;
  }
  { precise uint t = uint(max(int(uint(max(int(c), int(1123165174u)))), int((d << (a & 31))))); a ^= t; }
  { precise uint t = (max(d, 202357320u) & (firstbithigh(id))); a = t; }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    { uint t = d; d = b; b = t; }
    [branch] if (((id * d) & 3) != ((int(c) >= int(d) ? id : d) & 3)) { break; }
    [branch] if (int(max(id, 1u)) < int((d % (b | 2)))) {
      [branch] if (int(b) < int((u / (3458284885u | 1)))) { { precise uint t = ((i0 ^ 1497621053u) / (3876767865u | 1)); d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((id & 7) < 4) {
        [branch] if (((uint(abs(int(a)))) & 3) != (b & 3)) { continue; }
        [branch] if ((raw.Load((a & 63) * 4) & 3) != (max(a, b) & 3)) { d += a; break; }
      } else {
        d = (reversebits((~uniforms[1].z)));
        u = i0;
        [branch] if (((max(d, 3043097516u) ^ (a - 2076128643u)) & 1) == 0) { break; }
        a += b;
      }
      [branch] if ((c / (c | 1)) < (countbits(a))) {
        a += (firstbithigh((u >> (c & 31))));
      }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        [branch] if ((id & 7) < 6) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[d & 3] = (id & c);
        a ^= ((c % (id | 2)) << (115097712u & 31));
      } }
    } else {
      [forcecase] switch ((a | c) & 7) {
      case 1: {
        v = ((uniforms[0].z >> (1634245681u & 31)) ^ uniforms[i0 & 3].w);
        break;
      }
      case 0: {
        [branch] if (int(uint(max(int(c), int(7u)))) < int((id % (d | 2)))) { v ^= (uniforms[3].z ^ (u * 3u)); break; }
        a ^= array[a & 3];
        break;
      }
      case 5: {
        a ^= id;
        break;
      }
      }
      [branch] if (int(i0) < int((v + v))) { { precise uint t = ((id % (id | 2)) - uniforms[c & 3].w); c += t; } continue; }
    }
    [branch] if ((id & 7) < 4) {
      c = uniforms[c & 3].w;
    } else {
      [branch] if ((firstbithigh(v)) >= (uint(abs(int(u))))) { d += source[u % 42].w; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int((d - 2648605337u)) >= int((c & d))) { array[id & 3] = (uint(max(int(id), int(d))) + (uniforms[3].z / (557367110u | 1))); continue; }
    }
  } }
  a += ((d - id) % ((a & c) | 2));
  [branch] if (((source[a % 42].y ^ array[id & 3]) & 1) == 0) {
    [branch] if (source[d % 42].y >= (c + 255u)) {
      { precise uint t = b; b ^= t; }
      a ^= (a >> ((b * 2u) & 31));
      [forcecase] switch (c & 7) {
      default:
      case 5: {
        b ^= d;
        break;
      }
      case 1: {
        u = uint(min(int((-uniforms[0].z)), int(v)));
        break;
      }
      case 6: {
        { uint t = d; d = a; a = t; }
        break;
      }
      }
      array[max(id, c) & 3] = (reversebits(d));
    } else {
      { precise uint t = (max(d, b) % (3481315399u | 2)); b = t; }
      [branch] if (int(d) >= int((countbits(id)))) {
        array[c & 3] = (b + uniforms[3].z);
        b = (b >> (854957835u & 31));
      } else {
        d += ((a << (id & 31)) * 2934478296u);
        { precise uint t = array[(id / (b | 1)) & 3]; d ^= t; }
        c ^= (max(d, 65u) + (id & b));
        { uint t = b; b = d; d = t; }
      }
    }
    c = c;
    b += (uint(min(int(b), int(d))) >> (uint(max(int(uniforms[3].z), int(4294967280u))) & 31));
  }
  [branch] if (int(source[uniforms[1].z % 42].x) >= int(v)) { c += uint(max(int(b), int(d))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[0].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 98;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
